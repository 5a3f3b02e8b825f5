// Instancing a shipped character template during play: the copy of the hierarchy, its wake-up
// (Awake, OnEnable: physics bodies, navigation agent, animator) and, outside the timing, its removal.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/common/AllocCounter.h"
#include "bench/game/BenchGame.h"
#include "game/level/Player.h"
#include "game/core/ResourcesManager.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"

using namespace platform;
using namespace Hollin;

namespace {

// The library may call this several times while it settles on an iteration count, and each call
// boots the level afresh with its own allocation total.
void InstantiateTemplate(benchmark::State& state, const char* name) {
    bench_game::PlayLevel(std::string("instantiate-") + name, bench_game::kLargestLevel, [&](Engine& engine) {
        GameObject* prefab = HLBehaviour::RESOURCESMANAGER->GetPrefab(name);
        Transform* leader = HLBehaviour::PLAYER->GetLeaderTransform();
        const Vector3 at = leader->position() + Vector3{1.5f, 0, 0};
        uint64_t allocations = 0;
        for (auto _ : state) {
            GameObject* copy = nullptr;
            {
                // The inner block ends the count right after the copy is made, so allocations
                // during its removal stay out. Each Scope adds to the running total.
                bench_alloc::Scope counted(allocations);
                copy = Instantiate(*prefab, HLBehaviour::GAME->trash.get(), at, Quaternion::identity());
            }
            benchmark::DoNotOptimize(copy);
            state.PauseTiming();
            // Removing the copy each time keeps the scene from growing, so later iterations face
            // the same scene size as the first. No frame runs in between.
            engine.scene().DestroyImmediate(copy);
            state.ResumeTiming();
        }
        // The mean per copy: 3 iterations totalling 120 allocations report 40. The check avoids
        // dividing by zero when no iteration ran.
        state.counters["allocs"] = state.iterations() ? static_cast<double>(allocations) / state.iterations() : 0;
    });
}

void InstantiateCivilian(benchmark::State& state) { InstantiateTemplate(state, "Civilian"); }
void InstantiateCop(benchmark::State& state) { InstantiateTemplate(state, "Cop"); }

}  // namespace

BENCHMARK(InstantiateCivilian)->Unit(benchmark::kMicrosecond);
BENCHMARK(InstantiateCop)->Unit(benchmark::kMicrosecond);
