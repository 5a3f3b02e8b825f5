// The shipped game drawn by the GL renderer into a hidden window (run under xvfb-run where there is no
// display), at High quality and one phone-sized resolution:
// - GameDrawRatio: level 1 as it starts (the map's population and the leader) and the largest level
//   with a horde of 300 around its leader, drawn in the same run; reports each scene's drawing time
//   (Render plus glFinish, the median of 60 frames; the game steps between frames are not counted) and
//   their ratio; "work" is the processor time of all the drawing threads per frame (less sensitive to a
//   busy machine than the wall clock). Run with --benchmark_repetitions=N for the spread between runs.
// - Startup: from nothing to the first frame shown: the resource store emptied, the scene loaded (all
//   map templates and the templates it names), the first frames run (level reset, navigation mesh),
//   the renderer set up and the first frame drawn. Cold: empty navigation cache; warm: filled;
//   shipped: empty cache, the meshes baked with the content (as `horde --bake-navmeshes` leaves them
//   beside the program) found after it.
// - WindowFrames: the largest level with a horde of 300 played as the window plays it: each frame
//   advances by the real time the one before took (the game, the interface's layout and the drawing),
//   so a slow frame brings catch-up steps. Counters: the main thread's processor time per frame (the
//   median; the GL driver's threads are not counted), the wall time per frame, and the most physics
//   steps one frame ran.
// - LevelReset: Home re-entry on the largest level (destroy the previous level, copy the map,
//   populate it, bake or load its navigation mesh), with the cache cold, warm or cold beside the
//   shipped meshes, after a plain level or after one holding a horde of 300.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <vector>
#include <filesystem>
#include <string>

#include "bench/render/BenchGLContext.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/core/GameSystems.h"
#include "game/core/HLBehaviour.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "gameutils/BaseManager.h"
#include "gameutils/HLManager.h"
#include "game/core/ResourcesManager.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/navigation/NavMeshCache.h"
#include "platform/navigation/NavMeshHit.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/render/gl/PngWriter.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Instantiate.h"
#include "platform/time/Time.h"
#include "platform/ui/UiRenderer.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/PlayerPrefs.h"

using namespace platform;
using namespace Hollin;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 624, kHeight = 1344;
constexpr int kLargestLevel = 10;
constexpr int kHigh = 2;

bench_render::GLContext& Context() {
    static bench_render::GLContext ctx(kWidth, kHeight);
    return ctx;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// A fresh store playing `level`, the shipped content, registries cleared: what the program does
// before it loads the scene. `navCache` empty for no navigation cache; `shipped` a folder of meshes
// baked with the content, or empty.
struct Boot {
    std::unique_ptr<KeyValueStore> store;
    Boot(const std::string& name, int level, const fs::path& navCache, const fs::path& shipped = {}) {
        Log::SetStderr(false);
        Random::Seed(1);
        fs::path dir = fs::temp_directory_path() / ("horde-bench-" + name);
        fs::remove_all(dir);
        store = KeyValueStore::Open((dir / "prefs.db").string());
        PlayerPrefs::Use(store.get());
        PlayerPrefs::SetInt("LEVEL1", level);
        HLBehaviour::ClearRegistry();
        GameUtils::BaseManager::ClearRegistry();
        GameUtils::HLManager::instance = nullptr;
        Map::navCacheDir = navCache.string();
        Map::navShippedDirs.clear();
        if (!shipped.empty()) Map::navShippedDirs.push_back(shipped.string());
        Resources::Clear();
        Resources::SetRoot(HORDE_ASSETS);
        QualitySettings::Reset();
        Screen::SetResolution(kWidth, kHeight);
    }
    ~Boot() {
        Resources::Clear();
        PlayerPrefs::Use(nullptr);
        Map::navCacheDir.clear();
        Map::navShippedDirs.clear();
    }
};

// A folder holding the meshes of the shipped maps as the content build bakes them: the game's own
// level build of every map, storing into it.
fs::path ShippedMeshes() {
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "horde-bench-shipped-navmeshes";
        fs::remove_all(d);
        Boot boot("shipped", 1, d);
        Engine engine;
        InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        engine.Frame(0.02f);
        for (int level = 1; level <= static_cast<int>(HLBehaviour::RESOURCESMANAGER->mapCount()); ++level) {
            PlayerPrefs::SetInt("LEVEL1", level);
            HLBehaviour::GAME->Reset();
        }
        engine.Shutdown();
        return d;
    }();
    return dir;
}

// `count` followers on the mesh around the leader, as zombies of the horde.
void AddHorde(int count) {
    Transform* leader = HLBehaviour::PLAYER->GetLeaderTransform();
    GameObject* civilian = HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian");
    for (int placed = 0, tries = 0; placed < count && tries < 100 * count; ++tries) {
        Vector3 at = leader->position() + Vector3{Random::Range(-9.0f, 9.0f), 0, Random::Range(-9.0f, 9.0f)};
        NavMeshHit hit;
        if (!NavMesh::SamplePosition(at, hit, 0.5f, NavMesh::AllAreas)) continue;
        GameObject* z = Instantiate(*civilian, HLBehaviour::GAME->trash.get(), hit.position, Quaternion::identity());
        z->GetComponent<Controller>()->Zombify(false);
        ++placed;
    }
}

// Processor time of the calling thread, in milliseconds.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

// Processor time of the whole process (the renderer's worker threads included), in milliseconds: the
// drawing's work, less sensitive than the wall clock to what else the machine runs.
double ProcessCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) * 1e-6;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct DrawTimes {
    double ms = 0, cpuMs = 0, collectMs = 0, threadMs = 0;
    int meshes = 0, drawCalls = 0, shadows = 0;
};

// Boots `level` at High quality, adds `horde` followers, plays a second and draws `frames` frames,
// stepping the game between them.
DrawTimes DrawLevel(int level, int horde, int frames) {
    DrawTimes out;
    Boot boot("draw", level, {});
    {
        Engine engine;
        InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        for (int i = 0; i < 3; ++i) engine.Frame(0.02f);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        if (horde > 0) AddHorde(horde);
        GLRenderer renderer;
        std::string error;
        if (!renderer.Init(error)) return out;
        RenderWorld& world = *engine.GetSystem<RenderWorld>();
        for (int i = 0; i < 50; ++i) {
            engine.Frame(0.02f);
            QualitySettings::SetQualityLevel(kHigh);
            if (i % 10 == 0) renderer.Render(world, kWidth, kHeight);  // textures loaded, buffers sized
        }
        glFinish();
        // Medians over the frames: the machine is shared, and a frame's time is spoilt by a neighbour's burst.
        std::vector<double> ms, cpu, collect, threads;
        for (int i = 0; i < frames; ++i) {
            engine.Frame(0.02f);
            QualitySettings::SetQualityLevel(kHigh);
            glFinish();
            auto t0 = std::chrono::steady_clock::now();
            double c0 = ProcessCpuMs();
            renderer.Render(world, kWidth, kHeight);
            glFinish();
            ms.push_back(Ms(std::chrono::steady_clock::now() - t0));
            threads.push_back(ProcessCpuMs() - c0);
            cpu.push_back(renderer.stats().cpuMilliseconds);
            collect.push_back(renderer.stats().collectMilliseconds);
        }
        if (const char* shot = std::getenv("HORDE_BENCH_SHOT")) {  // the last frame, to look at
            std::vector<uint8_t> px(static_cast<size_t>(kWidth) * kHeight * 4), rows(px.size());
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
            for (int y = 0; y < kHeight; ++y)
                std::copy_n(px.begin() + static_cast<long>(y) * kWidth * 4, kWidth * 4,
                            rows.begin() + static_cast<long>(kHeight - 1 - y) * kWidth * 4);
            std::string error;
            WritePng(std::string(shot) + "-level" + std::to_string(level) + ".png", rows.data(), kWidth, kHeight, error);
        }
        out.ms = Median(ms);
        out.cpuMs = Median(cpu);
        out.collectMs = Median(collect);
        out.threadMs = Median(threads);
        out.meshes = renderer.stats().meshes;
        out.drawCalls = renderer.stats().drawCalls;
        out.shadows = renderer.stats().shadows;
        engine.Shutdown();
    }
    return out;
}

void GameDrawRatio(benchmark::State& state) {
    if (!Context().ok) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    DrawTimes first, largest;
    for (auto _ : state) {
        first = DrawLevel(1, 0, 60);
        largest = DrawLevel(kLargestLevel, 300, 60);
        if (first.ms <= 0 || largest.ms <= 0) {
            state.SkipWithError("the renderer could not be set up");
            return;
        }
    }
    state.counters["level1_ms"] = first.ms;
    state.counters["largest_ms"] = largest.ms;
    state.counters["level1_cpu_ms"] = first.cpuMs;
    state.counters["largest_cpu_ms"] = largest.cpuMs;
    state.counters["largest_collect_ms"] = largest.collectMs;
    state.counters["ratio"] = largest.ms / first.ms;
    state.counters["level1_work_ms"] = first.threadMs;
    state.counters["largest_work_ms"] = largest.threadMs;
    state.counters["work_ratio"] = first.threadMs > 0 ? largest.threadMs / first.threadMs : 0;
    state.counters["largest_meshes"] = largest.meshes;
    state.counters["largest_shadows"] = largest.shadows;
    state.counters["largest_calls"] = largest.drawCalls;
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}
BENCHMARK(GameDrawRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void WindowFrames(benchmark::State& state) {
    if (!Context().ok) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    const int frames = 200;
    std::vector<double> cpu, wall;
    int mostSteps = 0;
    for (auto _ : state) {
        Boot boot("window", kLargestLevel, {});
        Engine engine;
        InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        for (int i = 0; i < 3; ++i) engine.Frame(0.02f);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        AddHorde(300);
        GLRenderer renderer;
        std::string error;
        if (!renderer.Init(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        ImGui::CreateContext();
        ImGui::GetIO().DisplaySize = ImVec2(kWidth, kHeight);
        ImGui::GetIO().IniFilename = nullptr;  // no imgui.ini left behind
        UiRenderer ui;
        ui.LoadFonts();
        unsigned char* pixels = nullptr;
        int fw = 0, fh = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &fw, &fh);  // no drawing backend: built only
        RenderWorld& world = *engine.GetSystem<RenderWorld>();
        float real = 0.02f;
        for (int i = 0; i < frames + 20; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            const double c0 = ThreadCpuMs();
            const double fixedBefore = Time::fixedTime;
            engine.Frame(real);
            QualitySettings::SetQualityLevel(kHigh);
            ImGui::NewFrame();
            ui.Draw(engine.scene(), kWidth, kHeight);
            ImGui::Render();
            renderer.Render(world, kWidth, kHeight);
            glFinish();
            const double c1 = ThreadCpuMs();
            real = static_cast<float>(Ms(std::chrono::steady_clock::now() - t0) / 1e3);
            if (i < 20) continue;  // textures loaded, buffers sized
            cpu.push_back(c1 - c0);
            wall.push_back(real * 1e3);
            mostSteps = std::max(mostSteps, static_cast<int>(std::lround((Time::fixedTime - fixedBefore) / Time::fixedDeltaTime)));
        }
        ImGui::DestroyContext();
        engine.Shutdown();
    }
    state.counters["main_thread_cpu_ms"] = Median(cpu);
    state.counters["frame_ms"] = Median(wall);
    state.counters["most_steps_in_a_frame"] = mostSteps;
}
BENCHMARK(WindowFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// Arg 0: cold navigation cache (emptied before each start) or warm; arg 1: the stored level (a new
// player's first, or the largest map for one who has come that far).
void Startup(benchmark::State& state) {
    if (!Context().ok) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    const bool warm = state.range(0) == 1;
    const fs::path shipped = state.range(0) == 2 ? ShippedMeshes() : fs::path();
    const int level = static_cast<int>(state.range(1));
    const fs::path cache = fs::temp_directory_path() / "horde-bench-startup-navcache";
    fs::remove_all(cache);
    double sceneMs = 0, firstFramesMs = 0, rendererMs = 0;
    auto once = [&](bool timed) {
        if (!warm) fs::remove_all(cache);
        glFinish();
        auto t0 = std::chrono::steady_clock::now();
        Boot boot("startup", level, cache, shipped);
        Engine engine;
        InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        auto t1 = std::chrono::steady_clock::now();
        engine.Frame(0.02f);  // the first frame: Home, the level built, its navigation mesh
        auto t2 = std::chrono::steady_clock::now();
        GLRenderer renderer;
        std::string error;
        renderer.Init(error);
        renderer.Render(*engine.GetSystem<RenderWorld>(), kWidth, kHeight);
        glFinish();
        auto t3 = std::chrono::steady_clock::now();
        if (timed) {
            sceneMs += Ms(t1 - t0), firstFramesMs += Ms(t2 - t1), rendererMs += Ms(t3 - t2);
            state.SetIterationTime(std::chrono::duration<double>(t3 - t0).count());
        }
        engine.Shutdown();
    };
    if (warm) once(false);  // fills the cache
    for (auto _ : state) once(true);
    const double n = static_cast<double>(state.iterations());
    state.counters["scene_ms"] = sceneMs / n;
    state.counters["first_frame_ms"] = firstFramesMs / n;
    state.counters["renderer_ms"] = rendererMs / n;
    fs::remove_all(cache);
}
BENCHMARK(Startup)
    ->ArgNames({"warm", "level"})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Args({0, kLargestLevel})
    ->Args({1, kLargestLevel})
    ->Args({2, kLargestLevel})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

// Arg 0: warm (0 cold: the cache emptied before each reset; 1 warm; 2 cold beside the shipped
// meshes); arg 1: followers in the level being left.
void LevelReset(benchmark::State& state) {
    const bool warm = state.range(0) == 1;
    const fs::path shipped = state.range(0) == 2 ? ShippedMeshes() : fs::path();
    const int horde = static_cast<int>(state.range(1));
    const fs::path cache = fs::temp_directory_path() / "horde-bench-reset-navcache";
    fs::remove_all(cache);
    {
        Boot boot("reset", kLargestLevel, cache, shipped);
        Engine engine;
        InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        for (int i = 0; i < 3; ++i) engine.Frame(0.02f);
        for (auto _ : state) {
            state.PauseTiming();
            HLBehaviour::GAME->SetState(Game::States::Playing);
            if (horde > 0) AddHorde(horde);
            for (int i = 0; i < 5; ++i) engine.Frame(0.02f);
            if (!warm) fs::remove_all(cache);
            state.ResumeTiming();
            HLBehaviour::GAME->SetState(Game::States::Home);
        }
        state.counters["population"] = static_cast<double>(HLBehaviour::GAME->trash->childCount());
        const NavMeshBakeReport& bake = HLBehaviour::GAME->map()->lastBake();
        state.counters["bake_ms"] = bake.milliseconds;
        if (!shipped.empty() && !bake.fromShipped) state.SkipWithError("the shipped mesh was not used");
        engine.Shutdown();
    }
    fs::remove_all(cache);
}
BENCHMARK(LevelReset)
    ->ArgNames({"warm", "horde"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 300})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The bake of the largest map's navigation mesh alone, from the geometry the level build hands it,
// on `threads` workers, with the buried triangles left out (the bake as it runs) or kept (the same
// mesh, for what leaving them out saves); counters: milliseconds per stage per bake (summed over the
// workers).
void BakeLargestMap(benchmark::State& state) {
    NavMeshGeometry geometry;
    std::uint64_t levelKey = 0;
    {
        Boot boot("bake", kLargestLevel, {});
        Engine engine;
        InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        engine.Frame(0.02f);
        Map* tpl = HLBehaviour::RESOURCESMANAGER->GetMap();
        Map* copy = Instantiate(*tpl, HLBehaviour::GAME->transform());
        NavMeshBuilder::CollectGeometry(copy->gameObject(), geometry);
        levelKey = NavMeshBaker::SourceHash(geometry, {});
        if (NavMeshCache({}).FileFor(levelKey).filename() != HLBehaviour::GAME->map()->lastBake().cacheFile.filename() &&
            !HLBehaviour::GAME->map()->lastBake().cacheFile.empty())
            state.SkipWithError("not the geometry the level build bakes");
        engine.Shutdown();
    }
    NavMeshBakeOptions options;
    options.threads = static_cast<int>(state.range(0));
    options.keepBuriedTriangles = state.range(1) != 0;
    NavMeshBakeReport report;
    std::array<double, kNavMeshBakeStages> stages{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(NavMeshBaker::Bake(geometry, {}, options, &report));
        for (int k = 0; k < kNavMeshBakeStages; ++k) stages[k] += report.stageMilliseconds[k];
    }
    for (int k = 0; k < kNavMeshBakeStages; ++k)
        state.counters[NavMeshBakeStageName(static_cast<NavMeshBakeStage>(k))] =
            stages[k] / static_cast<double>(state.iterations());
    state.counters["triangles"] = geometry.triangleCount();
    state.counters["tiles"] = report.tiles;
    state.counters["polygons"] = report.polygons;
    state.counters["skipped"] = report.skippedTriangles;
}
BENCHMARK(BakeLargestMap)->ArgNames({"threads", "keep_buried"})->Args({1, 0})->Args({1, 1})->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
