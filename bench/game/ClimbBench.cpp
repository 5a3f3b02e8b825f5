// A game step with the horde cut off from its leader: the leader stands on a roof of the largest map
// and N followers crowd below it, each stopped at the end of its way checking whether the leader can
// be reached and running on toward it (the worst case of the followers' climbing).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/game/BenchGame.h"
#include "game/characters/Controller.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/physics/Climbable.h"
#include "game/core/ResourcesManager.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Transform.h"

using namespace platform;
using namespace Hollin;

namespace {
void HordeBelowLeaderOnRoof(benchmark::State& state) {
    const int followers = static_cast<int>(state.range(0));
    bench_game::PlayLevel("climb", bench_game::kLargestLevel, [&](Engine& engine) {
        for (int i = 0; i < 110; ++i) engine.Frame(0.02f);  // the leader grows to its size
        // The first climbable building of the map: a block whose scale is its size.
        std::vector<Climbable*> climbables;
        HLBehaviour::GAME->map()->gameObject()->GetComponentsInChildren<Climbable>(climbables);
        if (climbables.empty()) {
            state.SkipWithError("the largest map has no climbable building");
            return;
        }
        Transform* block = climbables.front()->transform();
        const Vector3 centre = block->position(), size = block->lossyScale();
        Controller* leader = HLBehaviour::PLAYER->GetLeader();
        leader->body()->SetPosition(centre + Vector3{0, size.y / 2, 0});
        GameObject* civilian = HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian");
        // The horde on the mesh beside the block.
        for (int placed = 0, tries = 0; placed < followers && tries < 100 * followers; ++tries) {
            Vector3 at = centre + Vector3{size.x / 2 + Random::Range(0.5f, 4.0f), 0, Random::Range(-size.z, size.z)};
            at.y = 0;
            NavMeshHit hit;
            if (!NavMesh::SamplePosition(at, hit, 0.5f, NavMesh::AllAreas)) continue;
            GameObject* z = Instantiate(*civilian, HLBehaviour::GAME->trash.get(), hit.position, Quaternion::identity());
            z->GetComponent<Controller>()->Zombify(false);
            ++placed;
        }
        for (int i = 0; i < 150; ++i) engine.Frame(0.02f);
        for (auto _ : state) engine.Frame(0.02f);
        state.counters["horde"] = HLBehaviour::PLAYER->zombiesParent->childCount();
    });
}
}  // namespace

BENCHMARK(HordeBelowLeaderOnRoof)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(150);
