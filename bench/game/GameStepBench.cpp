// A whole headless game step (physics step plus frame) on the largest map with a horde of N followers
// chasing the leader and prey, each follower recomputing its path every step. The leader runs the
// streets as a player does; "with_path" is the share of the followers' path requests that gave a path
// (close to 1 in play), so the time measured is the work of real paths. The same with 20 cops posted
// around the horde, firing at it (bullets in flight, lying and shrinking, zombies dying) or asleep (the
// same scene without a shot).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/AllocCounter.h"
#include "bench/game/BenchGame.h"
#include "game/characters/AIController.h"
#include "game/characters/Bullet.h"
#include "game/characters/Controller.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/core/ResourcesManager.h"
#include "platform/core/Mathf.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Instantiate.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_TOGGLE_COLLECT
#endif

using namespace platform;
using namespace Hollin;

namespace {

// The leader as a player runs it: through the streets, from point to point of the level's walking
// routes, along the navigation mesh, so the horde follows it where figures can go.
class Runner {
public:
    explicit Runner(const Map& map) {
        for (Transform* route : map.aISpots->children())
            for (Transform* point : route->children()) points_.push_back(point->position());
    }
    void Steer(const Vector3& at) {
        if (points_.empty()) return;
        Vector3 goal = points_[next_];
        Vector3 flat = goal - at;
        flat.y = 0;
        if (flat.Magnitude() < 2) {
            next_ = (next_ + 1) % points_.size();
            goal = points_[next_];
        }
        Vector3 toward = goal;
        if (NavMesh::CalculatePath(at, goal, NavMesh::AllAreas, path_) && path_.corners().size() >= 2) toward = path_.corners()[1];
        Vector3 d = toward - at;
        if (d.x * d.x + d.z * d.z < 1e-6f) return;
        HLBehaviour::PLAYER->Move(std::atan2(d.x, d.z) * Mathf::Rad2Deg);
    }

private:
    std::vector<Vector3> points_;
    size_t next_ = 0;
    NavMeshPath path_;
};

// Of the followers whose AI runs (on the mesh, following or hunting): the share that has a path to
// walk after the step (what their path requests of the step gave), and the share that hunts.
struct Shares {
    double withPath = 1, hunting = 0;
};
Shares FollowerShares() {
    std::vector<AIController*> ais;
    HLBehaviour::PLAYER->zombiesParent->gameObject()->GetComponentsInChildren<AIController>(ais);
    int running = 0, withPath = 0, hunting = 0;
    for (AIController* ai : ais) {
        if (!ai->IsOnActiveNavMesh()) continue;
        if (ai->state() != AIController::States::Follow && ai->state() != AIController::States::Hunt) continue;
        auto* agent = ai->GetComponent<NavMeshAgent>();
        ++running;
        withPath += agent->hasPath() || agent->pathPending();
        hunting += ai->state() == AIController::States::Hunt;
    }
    if (!running) return {};
    return {static_cast<double>(withPath) / running, static_cast<double>(hunting) / running};
}

// `cops` cops on a ring around the horde, awake and firing or asleep; without cops the leader runs the
// streets.
void Run(benchmark::State& state, int followers, int cops, bool firing) {
    bench_game::PlayLevel("gamestep", bench_game::kLargestLevel, [&](Engine& engine) {
        Transform* leader = HLBehaviour::PLAYER->GetLeaderTransform();
        Map* map = HLBehaviour::GAME->map();
        GameObject* civilian = HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian");
        // The horde around its leader, each member standing on the mesh as in play, as densely as a horde
        // of 300 stands in a 16 m square: a larger horde covers more ground, not the same square.
        const float half = 8.0f * std::sqrt(std::max(1.0f, static_cast<float>(followers) / 300.0f));
        for (int placed = 0, tries = 0; placed < followers && tries < 100 * followers; ++tries) {
            Vector3 at = leader->position() + Vector3{Random::Range(-half, half), 0, Random::Range(-half, half)};
            NavMeshHit hit;
            if (!NavMesh::SamplePosition(at, hit, 0.5f, NavMesh::AllAreas)) continue;
            GameObject* z = Instantiate(*civilian, HLBehaviour::GAME->trash.get(), hit.position, Quaternion::identity());
            z->GetComponent<Controller>()->Zombify(false);
            if (cops > 0) map->AddZombie(z->transform());  // counted among the infected, as a bitten one is
            ++placed;
        }
        GameObject* cop = HLBehaviour::RESOURCESMANAGER->GetPrefab("Cop");
        const Vector3 centre = leader->position();
        int posted = 0;
        for (int k = 0; k < cops; ++k) {
            const float a = 6.2831853f * static_cast<float>(k) / static_cast<float>(cops);
            for (float radius : {9.0f, 8.0f, 7.0f, 10.0f}) {
                NavMeshHit hit;
                if (!NavMesh::SamplePosition(centre + Vector3{std::sin(a), 0, std::cos(a)} * radius, hit, 1.0f,
                                             NavMesh::AllAreas))
                    continue;
                GameObject* c = Instantiate(*cop, HLBehaviour::GAME->trash.get(), hit.position, Quaternion::identity());
                c->GetComponent<Controller>()->isCop = true;
                auto* ai = c->GetComponent<AIController>();
                ai->SetCop();
                if (!firing) ai->SetAsleep();
                ++posted;
                break;
            }
        }
        if (cops > 0 && !firing)  // the map's own cops sleep too: not a shot in the whole scene
            for (const auto& t : map->cops())
                if (auto* ai = t ? t->GetComponent<AIController>() : nullptr) ai->SetAsleep();
        // Under fire the leader holds its ground among its cops; otherwise it runs the streets.
        Runner runner(*map);
        auto steer = [&] {
            if (cops == 0) runner.Steer(HLBehaviour::PLAYER->GetLeaderTransform()->position());
        };
        for (int i = 0; i < 50; ++i) {
            steer();
            engine.Frame(0.02f);
        }
        auto bullets = [](bool liveOnly) {
            std::vector<Bullet*> all;
            HLBehaviour::GAME->trash->gameObject()->GetComponentsInChildren<Bullet>(all, true);
            int live = 0;
            for (Bullet* b : all) live += b->gameObject()->activeSelf();
            return liveOnly ? live : static_cast<int>(all.size());
        };
        const int firedBefore = bullets(false);
        double withPath = 0, hunting = 0;
        int samples = 0, liveSum = 0;
        uint64_t allocations = 0, spawns = 0;
        // Steps that made no scene object (no bullet, no effect) and their allocations, and the most
        // allocations of one step that made some.
        uint64_t quietSteps = 0, quietAllocations = 0, spawningMost = 0;
        const bool traceSteps = std::getenv("HORDE_ALLOC_TRACE") != nullptr;
        for (auto _ : state) {
            steer();
            const size_t objectsBefore = engine.scene().objectsMade();
            uint64_t stepAllocations = 0;
            {
                // Under valgrind --collect-atstart=no only the steps are profiled.
                CALLGRIND_TOGGLE_COLLECT;
                bench_alloc::Scope counted(stepAllocations);
                engine.Frame(0.02f);
                CALLGRIND_TOGGLE_COLLECT;
            }
            state.PauseTiming();
            allocations += stepAllocations;
            const size_t made = engine.scene().objectsMade() - objectsBefore;
            spawns += made;
            // Tracing allocations: each step's stacks end with this line, to tell quiet steps apart.
            if (traceSteps) std::fprintf(stderr, "==== step made %zu\n", made);
            if (made == 0) {
                ++quietSteps;
                quietAllocations += stepAllocations;
            } else {
                spawningMost = std::max(spawningMost, stepAllocations);
            }
            const Shares shares = FollowerShares();
            withPath += shares.withPath;
            hunting += shares.hunting;
            liveSum += bullets(true);
            ++samples;
            state.ResumeTiming();
        }
        state.counters["horde"] = HLBehaviour::PLAYER->zombiesParent->childCount();
        state.counters["with_path"] = samples ? withPath / samples : 0;
        // The share of the followers that hunt: alike for every size of horde.
        state.counters["hunting"] = samples ? hunting / samples : 0;
        // Heap allocations per step (operator new in every form, Bullet's and Detour's allocators), and
        // scene objects made per step (bullets, effects and their children).
        state.counters["allocs_per_step"] = samples ? static_cast<double>(allocations) / samples : 0;
        state.counters["objects_made_per_step"] = samples ? static_cast<double>(spawns) / samples : 0;
        // Of the steps that spawn nothing; and the most of a step that spawns.
        state.counters["allocs_per_quiet_step"] =
            quietSteps ? static_cast<double>(quietAllocations) / static_cast<double>(quietSteps) : 0;
        state.counters["quiet_steps"] = static_cast<double>(quietSteps);
        state.counters["allocs_spawning_step_max"] = static_cast<double>(spawningMost);
        if (cops > 0) {
            state.counters["cops"] = posted;
            state.counters["shots"] = bullets(false) - firedBefore;
            state.counters["bulletsAlive"] = samples ? static_cast<double>(liveSum) / samples : 0;
        }
    });
}

void GameStep(benchmark::State& state) { Run(state, static_cast<int>(state.range(0)), 0, false); }
// Arg 1: the cops fire; 0: they sleep.
void GameStepUnderFire(benchmark::State& state) { Run(state, 300, 20, state.range(0) != 0); }
}  // namespace

BENCHMARK(GameStep)->Arg(30)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(GameStepUnderFire)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(150);
