// Frame cost of the largest map with a horde of 300 figures, drawn by the GL renderer into a hidden
// window (run under xvfb-run where there is no display). Reports the whole frame (engine update plus
// drawing, finished on the GPU) and the drawing part, per quality level; and the same inside the town
// that surrounds every level.
#include <SDL.h>
// GL/gl.h reads this macro while it is being included, to decide whether to declare prototypes for
// the newer GL entry points, so the define has to stay above that include.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/render/gl/GLRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "bench/render/BenchGLContext.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Transform.h"

using namespace platform;

namespace {

// One portrait size shared by the hidden context, Screen and every Render call. Changing it
// changes the number of pixels drawn, so results are comparable only at the same size.
constexpr int kWidth = 624, kHeight = 1344;


MeshRenderer* Solid(GameObject* go, MeshShape shape, Vector3 size, Vector3 centre, Color c) {
    auto* r = go->AddComponent<MeshRenderer>();
    r->shape = shape, r->size = size, r->center = centre;
    r->material()->color = c;
    return r;
}

// A figure as the game builds them: body, head, limbs and eyes as separate bones (13 renderers).
void Figure(Vector3 at, Color skin, Color clothes, bool crown) {
    // The root sits at ground level and every bone is its direct child, so the local y values
    // below are heights above the ground. A plain figure gets 5 + 2 * 3 + 1 = 12 renderers; the
    // crown makes the thirteenth.
    GameObject* root = GameObject::Create("Figure");
    root->transform()->SetPosition(at);
    auto bone = [&](const char* name, Vector3 pos) {
        GameObject* b = GameObject::Create(name, root->transform());
        b->transform()->SetLocalPosition(pos);
        return b;
    };
    Solid(bone("Hips", {0, 0.9f, 0}), MeshShape::Box, {0.45f, 0.3f, 0.25f}, {}, clothes);
    Solid(bone("Spine", {0, 1.25f, 0}), MeshShape::Box, {0.5f, 0.5f, 0.28f}, {}, clothes);
    GameObject* head = bone("Head", {0, 1.7f, 0});
    Solid(head, MeshShape::Sphere, {0.4f, 0.4f, 0.4f}, {}, skin);
    Solid(bone("EyeL", {-0.08f, 1.75f, 0.18f}), MeshShape::Sphere, {0.07f, 0.07f, 0.07f}, {}, Color::white());
    Solid(bone("EyeR", {0.08f, 1.75f, 0.18f}), MeshShape::Sphere, {0.07f, 0.07f, 0.07f}, {}, Color::white());
    // Mirrors the limbs across x = 0: the upper arms land at -0.33 and 0.33.
    for (float side : {-1.f, 1.f}) {
        Solid(bone("UpperArm", {side * 0.33f, 1.3f, 0}), MeshShape::Capsule, {0.14f, 0.35f, 0.14f}, {}, clothes);
        Solid(bone("LowerArm", {side * 0.33f, 1.0f, 0}), MeshShape::Capsule, {0.12f, 0.32f, 0.12f}, {}, skin);
        Solid(bone("UpperLeg", {side * 0.12f, 0.6f, 0}), MeshShape::Capsule, {0.17f, 0.42f, 0.17f}, {}, clothes);
    }
    Solid(bone("Feet", {0, 0.2f, 0.05f}), MeshShape::Box, {0.4f, 0.3f, 0.3f}, {}, Color(0.2f, 0.2f, 0.2f));
    if (crown) Solid(bone("Crown", {0, 2.0f, 0}), MeshShape::Cylinder, {0.3f, 0.15f, 0.3f}, {}, Color(1, 0.85f, 0.1f));
}

// The largest map: an 80 x 80 ground, its walls (one faded between camera and horde), some houses,
// a horde of 300 around the leader, civilians and cops, and blood bursts.
void BuildLevel() {
    GameObject* ground = GameObject::Create("Ground");
    // The box is 1 thick and centred at -0.5, which puts its top face at y = 0, where the figures
    // stand.
    ground->transform()->SetPosition({0, -0.5f, 0});
    Solid(ground, MeshShape::Box, {80, 1, 80}, {}, Color(0.45f, 0.62f, 0.35f));
    // Each row is centre x, y, z, then size x, y, z. A height of 3 centred at 1.5 rests on the
    // ground.
    const float walls[5][6] = {{-15, 1.5f, -10, 1, 3, 20}, {15, 1.5f, 10, 1, 3, 20}, {0, 1.5f, 0, 20, 3, 1},
                               {-25, 1.5f, 20, 10, 3, 1},  {25, 1.5f, -20, 10, 3, 1}};
    for (int i = 0; i < 5; ++i) {
        GameObject* w = GameObject::Create("Wall");
        w->transform()->SetPosition({walls[i][0], walls[i][1], walls[i][2]});
        // Row 2, the wall through the origin, gets alpha 0.3; the others are opaque.
        Solid(w, MeshShape::Box, {walls[i][3], walls[i][4], walls[i][5]}, {}, Color(0.8f, 0.75f, 0.7f, i == 2 ? 0.3f : 1));
    }
    for (int i = 0; i < 40; ++i) {
        GameObject* h = GameObject::Create("House");
        // Eight columns 10 apart and, by integer division, five rows 17 apart: i = 39 is column 7,
        // row 4, at x = 35, z = 33.
        h->transform()->SetPosition({-35.0f + (i % 8) * 10, 2, -35.0f + (i / 8) * 17});
        Solid(h, MeshShape::Box, {4, 4, 4}, {}, Color(0.7f, 0.5f, 0.4f));
    }
    Figure({0, 0, 5}, Color(0.5f, 0.8f, 0.4f), Color(0.3f, 0.3f, 0.6f), true);
    for (int i = 0; i < 300; ++i) {
        // A spiral round the leader at z = 5. The square root keeps the crowd evenly dense, as
        // area grows in step with i: the radius runs from 0.45 to about 7.8. Using i + 1 keeps the
        // first figure off the leader's spot. Nothing is random, so every run draws the same
        // layout.
        float a = i * 2.39996f, r = 0.45f * std::sqrt(static_cast<float>(i + 1));
        Figure({r * std::cos(a), 0, 5 + r * std::sin(a)}, Color(0.5f, 0.8f, 0.4f), Color(0.4f, 0.4f, 0.45f), false);
    }
    for (int i = 0; i < 30; ++i) Figure({-20.0f + i * 1.4f, 0, 20}, Color(0.95f, 0.8f, 0.65f), Color(0.8f, 0.3f, 0.3f), false);
    for (int i = 0; i < 6; ++i) Figure({-10.0f + i * 4, 0, -12}, Color(0.95f, 0.8f, 0.65f), Color(0.1f, 0.15f, 0.5f), false);
    for (int i = 0; i < 4; ++i) {
        GameObject* p = GameObject::Create("Blood");
        p->transform()->SetPosition({-6.0f + i * 4, 1, 6});
        auto* ps = p->AddComponent<ParticleSystem>();
        // At 60 particles a second living 1.5 s, an emitter levels off near 90 alive, under its
        // cap of 200.
        ps->emissionRate = 60, ps->startLifetime = 1.5f, ps->startSpeed = 3, ps->startSize = 0.3f;
        ps->startColor = Color(0.7f, 0.05f, 0.05f), ps->gravityModifier = 1, ps->maxParticles = 200;
    }
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->transform()->SetPosition({0, 22, -14});
    cam->transform()->SetEulerAngles({55, 0, 0});
    cam->AddComponent<Camera>();
}

// `town`: with the shipped town drawn round the level (ground to the horizon, roads, blocks, trees;
// textured), as the game scene has it.
void Frames(benchmark::State& state, bool town) {
    // Static, so the window and context are made on the first call and reused by every later run,
    // and they outlive each run's renderer. A failed creation is remembered too, and each later
    // run is skipped.
    static bench_render::GLContext ctx(kWidth, kHeight);
    if (!ctx.ok) {
        state.SkipWithError("no GL context (run under xvfb-run)");
        return;
    }
    // Quality settings outlive a run, so they are reset before the level from the benchmark
    // argument is applied.
    QualitySettings::Reset();
    QualitySettings::SetQualityLevel(static_cast<int>(state.range(0)));
    Screen::SetResolution(kWidth, kHeight);
    // The library may call this function several times while it settles on an iteration count, so
    // each call builds its own engine and level. The engine must exist before BuildLevel creates
    // objects, and the renderer, declared later, is destroyed before it.
    Engine engine;
    RenderWorld& world = InstallRender(engine);
    BuildLevel();
    if (town) {
        Resources::SetRoot(HORDE_ASSETS);
        GameObject* tpl = Resources::LoadTemplate("Scenery/Town");
        if (!tpl) {
            state.SkipWithError("no Scenery/Town template in " HORDE_ASSETS);
            return;
        }
        Instantiate(*tpl);
    }
    GLRenderer renderer;
    std::string error;
    if (!renderer.Init(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (int i = 0; i < 30; ++i) engine.Frame(0.02f), renderer.Render(world, kWidth, kHeight);  // particles up, buffers sized
    // Drains the warm-up's GPU work, which would otherwise be billed to the first timed frame.
    glFinish();
    double drawSeconds = 0, frameSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        engine.Frame(0.02f);
        auto t1 = std::chrono::steady_clock::now();
        renderer.Render(world, kWidth, kHeight);
        // GL calls may return before the GPU has run them. Waiting here makes t2 - t1 cover the
        // drawing itself and not just its submission.
        glFinish();
        auto t2 = std::chrono::steady_clock::now();
        drawSeconds += std::chrono::duration<double>(t2 - t1).count();
        frameSeconds += std::chrono::duration<double>(t2 - t0).count();
    }
    // Seconds summed over all iterations become mean milliseconds: 0.5 s over 100 frames gives 5.
    state.counters["frame_ms"] = benchmark::Counter(frameSeconds * 1e3 / state.iterations());
    state.counters["draw_ms"] = benchmark::Counter(drawSeconds * 1e3 / state.iterations());
    state.counters["draw_share"] = benchmark::Counter(frameSeconds > 0 ? drawSeconds / frameSeconds : 0);
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    // The renderer's own figures are read once after the loop, so they are not divided by the
    // iteration count.
    state.counters["render_cpu_ms"] = renderer.stats().cpuMilliseconds;
    state.counters["meshes"] = renderer.stats().meshes;
    state.counters["particles"] = renderer.stats().particles;
    state.counters["draw_calls"] = renderer.stats().drawCalls;
}
void HordeFrame(benchmark::State& state) { Frames(state, false); }
void HordeInTownFrame(benchmark::State& state) { Frames(state, true); }
// The argument is the quality level. Wall-clock time is used because waiting for the GPU need not
// show up as CPU time of this thread.
BENCHMARK(HordeFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HordeInTownFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
