// Cost of the animation pass for a horde: N characters of 20 bones each, every bone keyed 10 times.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/PositionConstraint.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace platform;

namespace {

constexpr int kBones = 20;
constexpr int kKeys = 10;

// Keys run from time 0 to 1 in ninths, so the last one falls exactly on the clip's length. With
// yawScale 4, key 9 of bone 2 sits at time 1 with the angles (27, 36, 2). The caller's yaw scale
// makes walk and run differ, so a cross-fade has two distinct poses to mix.
std::unique_ptr<AnimationClip> MakeClip(float yawScale) {
    auto clip = std::make_unique<AnimationClip>();
    clip->length = 1;
    clip->isLooping = true;
    for (int b = 0; b < kBones; ++b) {
        BoneRotationCurve c;
        // Horde gives the same names to the children of the object that carries the Animator.
        // Change both together, or the curves no longer name an existing bone.
        c.path = "Bone" + std::to_string(b);
        for (int k = 0; k < kKeys; ++k)
            c.keys.push_back({k / float(kKeys - 1), Quaternion::Euler(k * 3.0f, k * yawScale, b * 1.0f)});
        clip->rotationCurves.push_back(std::move(c));
    }
    clip->events = {{0.5f, "FootStep"}};
    return clip;
}

struct Horde {
    explicit Horde(int count, bool crossFading) {
        Log::SetStderr(false);
        system = &InstallAnimation(engine);
        walk = MakeClip(4);
        run = MakeClip(9);
        for (int i = 0; i < count; ++i) {
            GameObject* root = GameObject::Create("Zombie");
            GameObject* model = GameObject::Create("Model", root->transform());
            for (int b = 0; b < kBones; ++b) GameObject::Create("Bone" + std::to_string(b), model->transform());
            auto* a = model->AddComponent<Animator>();
            a->parameters = {{.name = "Run", .type = AnimatorControllerParameterType::Bool}};
            a->states = {{.name = "Walk", .motion = walk.get(), .speed = 1, .speedParameter = {}},
                         {.name = "Run", .motion = run.get(), .speed = 1, .speedParameter = {}}};
            AnimatorStateTransition toRun;
            toRun.from = "Walk";
            toRun.to = "Run";
            toRun.conditions = {{AnimatorConditionMode::If, "Run", 0}};
            toRun.duration = 1e6f;  // stays in the cross-fade
            a->transitions = {toRun};
            // Set after the parameter and the transition exist, so the first pass finds the
            // condition true. Left at its default, the condition does not hold and no fade begins.
            if (crossFading) a->SetBool("Run", true);
            animators.push_back(a);
        }
    }
    ~Horde() { Log::SetStderr(true); }
    // The animators hold raw pointers to these clips. Members are destroyed in reverse order, so
    // declaring the clips before engine keeps them alive until the engine is gone.
    std::unique_ptr<AnimationClip> walk, run;
    Engine engine;
    AnimationSystem* system = nullptr;
    std::vector<Animator*> animators;
};

void BM_AnimationPass(benchmark::State& state) {
    Horde horde(static_cast<int>(state.range(0)), state.range(1) != 0);
    horde.system->AnimationPass(0.016f);  // binds bones, takes the transition
    for (auto _ : state) horde.system->AnimationPass(0.016f);
    // A bone counts once even while two clips are blended: 100 characters give 2000 per iteration
    // in both modes. kIsRate divides the total by the elapsed time.
    state.counters["bones/s"] =
        benchmark::Counter(double(state.iterations()) * state.range(0) * kBones, benchmark::Counter::kIsRate);
    state.SetLabel(state.range(1) ? "cross-fading" : "one state");
}
BENCHMARK(BM_AnimationPass)->Args({100, 0})->Args({500, 0})->Args({100, 1})->Args({500, 1})->Unit(benchmark::kMicrosecond);

// The scene has no Animator, so the timed pass is spent on the constraints. Neither source moves,
// which gives each iteration the same input.
void BM_PositionConstraints(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    AnimationSystem& system = InstallAnimation(engine);
    Transform* a = GameObject::Create("A")->transform();
    Transform* b = GameObject::Create("B")->transform();
    b->SetPosition({4, 0, 0});
    for (int i = 0; i < state.range(0); ++i) {
        auto* c = GameObject::Create("Follower")->AddComponent<PositionConstraint>();
        c->AddSource({a, 0.3f});
        c->AddSource({b, 0.7f});
    }
    for (auto _ : state) system.AnimationPass(0.016f);
    Log::SetStderr(true);
}
BENCHMARK(BM_PositionConstraints)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Defines main for this benchmark, so the executable it is linked into can't contain a second one.
BENCHMARK_MAIN();
