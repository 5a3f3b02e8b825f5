// What a behaviour creation costs once the service registry is complete, against a plain one.
#include <benchmark/benchmark.h>

#include "game/core/Game.h"
#include "game/level/Cam.h"
#include "game/level/Player.h"
#include "game/core/DataManager.h"
#include "game/core/ResourcesManager.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace platform;
using namespace Hollin;

namespace {
// Adds nothing to its base, so the gap between its creation time and PlainProbe's is the cost of
// HLBehaviour.
class GameProbe : public HLBehaviour {
    PLATFORM_REFLECT(GameProbe, HLBehaviour)
};
PLATFORM_DEFINE_TYPE(GameProbe)
void GameProbe::Reflect(TypeBuilder<GameProbe>&) {}

class PlainProbe : public Behaviour {
    PLATFORM_REFLECT(PlainProbe, Behaviour)
};
PLATFORM_DEFINE_TYPE(PlainProbe)
void PlainProbe::Reflect(TypeBuilder<PlainProbe>&) {}

// An engine with the five services on their roots and `clutter` further roots after them.
struct World {
    // As a member it is constructed before the constructor body runs, which needs the scene for
    // its objects.
    Engine engine;
    explicit World(int clutter) {
        Log::SetStderr(false);
        // The registry is static and outlasts a World, so pointers left by an earlier benchmark
        // run must go before new services are made.
        HLBehaviour::ClearRegistry();
        GameObject::Create("Game")->AddComponent<Game>();
        GameObject::Create("DataManager")->AddComponent<DataManager>();
        GameObject::Create("ResourcesManager")->AddComponent<ResourcesManager>();
        GameObject::Create("Player")->AddComponent<Player>();
        GameObject::Create("Cam")->AddComponent<Cam>();
        for (int i = 0; i < clutter; ++i) GameObject::Create("Clutter");
    }
};

// Both probes go through the same body, leaving the base class as the only difference between the
// two timings.
template <class T>
void Create(benchmark::State& state) {
    World world(200);
    GameObject* host = GameObject::Create("Host");
    for (auto _ : state) {
        T* b = host->AddComponent<T>();
        benchmark::DoNotOptimize(b);
        // Removal stays out of the measured time, and it leaves the host without a probe, so
        // components don't pile up over the iterations.
        state.PauseTiming();
        world.engine.scene().DestroyImmediate(b);
        state.ResumeTiming();
    }
}

// With a missing service every creation walks the scene again: the cost the registry avoids.
void CreateWithIncompleteRegistry(benchmark::State& state) {
    World world(200);
    Scene& scene = world.engine.scene();
    // Reads CAM, so it must come after World has created the services; nothing below makes another
    // Cam, so the gap lasts through the loop.
    scene.DestroyImmediate(HLBehaviour::CAM->gameObject());
    GameObject* host = GameObject::Create("Host");
    for (auto _ : state) {
        auto* b = host->AddComponent<GameProbe>();
        benchmark::DoNotOptimize(b);
        state.PauseTiming();
        scene.DestroyImmediate(b);
        state.ResumeTiming();
    }
}
}  // namespace

BENCHMARK(Create<PlainProbe>)->Name("BehaviourCreation/plain");
BENCHMARK(Create<GameProbe>)->Name("BehaviourCreation/registry_complete");
BENCHMARK(CreateWithIncompleteRegistry)->Name("BehaviourCreation/registry_incomplete_200_roots");
