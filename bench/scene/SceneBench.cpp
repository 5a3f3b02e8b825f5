// Instancing a character-sized template, and frames full of scheduled calls.
#include <benchmark/benchmark.h>

#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"

using namespace platform;

namespace {
class Part : public Behaviour {
    PLATFORM_REFLECT(Part, Behaviour)
public:
    Ref<GameObject> link;
    Ref<Part> peer;
    float value = 1;
    void Awake() override { value += 1; }
};
PLATFORM_DEFINE_TYPE(Part)
void Part::Reflect(TypeBuilder<Part>& t) { t.Field("link", &Part::link).Field("peer", &Part::peer).Field("value", &Part::value); }

// 30 objects (a root, a model and 28 bones in a chain of limbs) with two components each.
GameObject* BuildTemplate(Scene& templates) {
    GameObject* root = templates.CreateGameObject("Character");
    std::vector<GameObject*> all{root};
    for (int i = 1; i < 30; ++i) {
        GameObject* parent = all[static_cast<size_t>(i < 4 ? 0 : i - 3)];
        all.push_back(templates.CreateGameObject("Bone" + std::to_string(i), parent->transform()));
    }
    for (size_t i = 0; i < all.size(); ++i) {
        auto* a = all[i]->AddComponent<Part>();
        auto* b = all[i]->AddComponent<Part>();
        a->link = all[(i + 7) % all.size()];
        b->peer = a;
    }
    return root;
}

void InstantiateCharacter(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    GameObject* tpl = BuildTemplate(engine.templates());
    for (auto _ : state) {
        GameObject* copy = Instantiate(*tpl);
        benchmark::DoNotOptimize(copy);
        state.PauseTiming();
        engine.scene().DestroyImmediate(copy);
        state.ResumeTiming();
    }
    state.counters["objects"] = 30;
    state.counters["components"] = 60;
}

void FrameWithScheduledCalls(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    std::vector<Part*> owners;
    for (int i = 0; i < n; ++i) owners.push_back(GameObject::Create("Owner")->AddComponent<Part>());
    int runs = 0;
    for (auto _ : state) {
        // Each frame every owner schedules a call that runs on the next one.
        for (Part* p : owners) p->ScheduleCall(0, [&runs] { ++runs; });
        engine.Frame(0.02f);
    }
    benchmark::DoNotOptimize(runs);
}

// Shots and effects made and destroyed between two frames, N of them: the time per object must not
// grow with N.
void CreateAndDestroyBetweenFrames(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    const int n = static_cast<int>(state.range(0));
    GameObject* keep = GameObject::Create("Keep");
    keep->AddComponent<Part>();
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            GameObject* shot = GameObject::Create("Shot");
            shot->AddComponent<Part>();
            engine.scene().DestroyImmediate(shot);
        }
        state.PauseTiming();
        engine.Frame(0.02f);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
}  // namespace

BENCHMARK(CreateAndDestroyBetweenFrames)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(InstantiateCharacter)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameWithScheduledCalls)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
