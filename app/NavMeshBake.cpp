/*
 * Bakes the navigation mesh of every map by running the real game scene without a window and
 * resetting it once per level. The bake function points process-wide state (log sinks, player
 * prefs, the map's cache folders, the resource root) at the output folder and a scratch folder. It
 * then lets the level build write the mesh files, reports on each level and undoes the redirection
 * in a fixed order. Two helpers serve it: one empties the static registries before and after the
 * engine's life, the other picks out mesh files by name.
 */
#include "app/NavMeshBake.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "game/core/Game.h"
#include "game/core/GameSystems.h"
#include "game/core/HLBehaviour.h"
#include "game/level/Map.h"
#include "gameutils/AnalyticsManager.h"
#include "gameutils/BaseManager.h"
#include "game/core/DataManager.h"
#include "gameutils/HLManager.h"
#include "game/core/ResourcesManager.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/PlayerPrefs.h"

namespace fs = std::filesystem;
using namespace platform;

namespace horde {

namespace {

void ResetGlobals() {
    Hollin::HLBehaviour::ClearRegistry();
    Hollin::GameUtils::BaseManager::ClearRegistry();
    Hollin::GameUtils::HLManager::instance = nullptr;
}

bool IsMeshFile(const fs::path& p) {
    const std::string name = p.filename().string();
    // rfind with position 0 is a prefix test: "navmesh-1.bin" passes, "old-navmesh-1.bin" does
    // not, so other files in the output folder survive the clearing.
    return name.rfind("navmesh-", 0) == 0 && p.extension() == ".bin";
}

}  // namespace

// Both early returns come before any global is changed, so they have nothing to restore.
int BakeNavMeshes(const std::string& assetsDir, const std::string& outDir, std::ostream& out) {
    if (!fs::is_regular_file(fs::path(assetsDir) / "Scenes" / "Game.json")) {
        out << "error: " << assetsDir << ": no game content there (no Scenes/Game.json)\n";
        return 1;
    }
    std::error_code ec;
    fs::create_directories(outDir, ec);
    if (ec) {
        out << "error: cannot create " << outDir << ": " << ec.message() << "\n";
        return 1;
    }
    // The game's own log goes quiet; what it reports as an error fails the bake.
    int errors = 0;
    Log::SetStderr(false);
    // The sink captures `errors` and `out` by reference, so it has to be removed before this
    // function returns.
    const int sink = Log::AddSink([&](LogLevel level, const std::string& text) {
        if (level == LogLevel::Error) ++errors, out << "error: " << text << "\n";
        if (level == LogLevel::Warning) out << "warning: " << text << "\n";
    });

    // The process id keeps bakes running at the same time out of each other's scratch folder; the
    // removal clears leftovers of an earlier process that had the same id.
    const fs::path scratch = fs::temp_directory_path() / ("horde-bake-" + std::to_string(::getpid()));
    fs::remove_all(scratch, ec);
    auto store = KeyValueStore::Open((scratch / "prefs.db").string());
    PlayerPrefs::Use(store.get());
    const std::string cacheBefore = Hollin::Map::navCacheDir;
    const std::vector<std::string> shippedBefore = Hollin::Map::navShippedDirs;
    Hollin::Map::navCacheDir = outDir;  // the level build stores every mesh it bakes here
    Hollin::Map::navShippedDirs.clear();
    Hollin::GameUtils::AnalyticsManager::recordFile = (scratch / "analytics.jsonl").string();
    Resources::SetRoot(assetsDir);
    ResetGlobals();

    // Every mesh is baked anew: a change of the bake itself is then never hidden behind a file of the
    // same key.
    auto clear = [&] {
        // Counts only files really deleted, and does not descend into subfolders.
        int n = 0;
        for (const auto& e : fs::directory_iterator(outDir, ec))
            if (e.is_regular_file() && IsMeshFile(e.path())) n += fs::remove(e.path(), ec) ? 1 : 0;
        return n;
    };
    const int removed = clear();
    int maps = 0, failed = 0;
    {
        Engine engine;
        Hollin::InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        engine.Frame(0.02f);
        // The count is dropped here, so the summary's "replaced" figure covers only files present
        // before this run.
        clear();  // the first level built as the game starts; baked again below with the others
        Hollin::Game* game = Hollin::HLBehaviour::GAME.get();
        Hollin::ResourcesManager* resources = Hollin::HLBehaviour::RESOURCESMANAGER.get();
        Hollin::DataManager* data = Hollin::HLBehaviour::DATAMANAGER.get();
        if (!game || !resources || !data) {
            out << "error: " << assetsDir << ": the game scene has no Game, ResourcesManager or DataManager\n";
            ++failed;
        } else {
            maps = static_cast<int>(resources->mapCount());
            for (int level = 1; level <= maps; ++level) {
                // The level has to be set before Reset, so that the map read afterwards is the one
                // for this level.
                data->SetInt(Hollin::DataManager::LEVEL, level);
                game->Reset();
                const Hollin::Map* map = game->map();
                const NavMeshBakeReport* r = map ? &map->lastBake() : nullptr;
                // No map, no recorded file name and no file on disk all count as one failure, and
                // the loop goes on with the next level.
                if (!r || r->cacheFile.empty() || !fs::is_regular_file(r->cacheFile)) {
                    out << "error: level " << level << ": no navigation mesh was stored\n";
                    ++failed;
                    continue;
                }
                char line[160];
                // snprintf cuts a long object name at 159 characters rather than overrunning the
                // buffer.
                std::snprintf(line, sizeof line, "level %d (%s): %s, %d tiles, %d polygons, %.1f ms", level,
                              map->gameObject()->name.c_str(), r->fromCache ? "shared with an earlier level" : "baked", r->tiles,
                              r->polygons, r->milliseconds);
                out << line;
                // The folder was emptied and no shipped folders are listed, so a cached mesh here
                // comes from an earlier level of this loop and has no stage times of its own.
                if (!r->fromCache) {
                    out << "; by stage (summed over threads):";
                    for (int k = 0; k < kNavMeshBakeStages; ++k) {
                        std::snprintf(line, sizeof line, " %s %.1f", NavMeshBakeStageName(static_cast<NavMeshBakeStage>(k)),
                                      r->stageMilliseconds[k]);
                        out << line;
                    }
                }
                out << " -> " << r->cacheFile.filename().string() << "\n";
            }
        }
        engine.Shutdown();
    }
    Resources::Clear();
    ResetGlobals();
    // The prefs let go of the store before it is destroyed, and the store is closed before its
    // folder is deleted.
    PlayerPrefs::Use(nullptr);
    store.reset();
    fs::remove_all(scratch, ec);
    Hollin::Map::navCacheDir = cacheBefore;
    Hollin::Map::navShippedDirs = shippedBefore;
    Log::RemoveSink(sink);
    Log::SetStderr(true);

    out << "navigation meshes of " << maps << " maps in " << outDir << (removed ? ", " + std::to_string(removed) + " earlier ones replaced" : "")
        << (failed + errors ? ", " + std::to_string(failed + errors) + " errors" : "") << "\n";
    // Logged errors and failed levels add up: 1 failed level and 2 logged errors print "3 errors"
    // and return 1, while warnings alone still return 0.
    return failed + errors > 0 ? 1 : 0;
}

}  // namespace horde
