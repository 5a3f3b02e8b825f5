// A whole headless game step (physics step plus frame) on the largest map with a horde of N followers
// chasing the leader and prey, each follower recomputing its path every step. The leader runs the
// streets as a player does; "with_path" is the share of the followers' path requests that gave a path
// (close to 1 in play), so the time measured is the work of real paths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <vector>

#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/core/GameSystems.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "gameutils/BaseManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/ResourcesManager.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Instantiate.h"
#include "platform/storage/PlayerPrefs.h"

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

// Of the followers whose AI runs (on the mesh, following or hunting), the share that has a path to
// walk after the step: what their path requests of the step gave.
double ShareWithPath() {
    std::vector<AIController*> ais;
    HLBehaviour::PLAYER->zombiesParent->gameObject()->GetComponentsInChildren<AIController>(ais);
    int running = 0, withPath = 0;
    for (AIController* ai : ais) {
        if (!ai->IsOnActiveNavMesh()) continue;
        if (ai->state() != AIController::States::Follow && ai->state() != AIController::States::Hunt) continue;
        auto* agent = ai->GetComponent<NavMeshAgent>();
        ++running;
        withPath += agent->hasPath() || agent->pathPending();
    }
    return running ? static_cast<double>(withPath) / running : 1.0;
}

void GameStep(benchmark::State& state) {
    const int followers = static_cast<int>(state.range(0));
    Log::SetStderr(false);
    Random::Seed(1);
    auto dir = std::filesystem::temp_directory_path() / "horde-bench-gamestep";
    std::filesystem::remove_all(dir);
    auto store = KeyValueStore::Open((dir / "prefs.db").string());
    PlayerPrefs::Use(store.get());
    PlayerPrefs::SetInt("LEVEL1", 5);  // the largest map
    HLBehaviour::ClearRegistry();
    GameUtils::BaseManager::ClearRegistry();
    GameUtils::HLManager::instance = nullptr;
    Resources::SetRoot("assets");
    {
        Engine engine;
        InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        for (int i = 0; i < 3; ++i) engine.Frame(0.02f);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        Transform* leader = HLBehaviour::PLAYER->GetLeaderTransform();
        GameObject* civilian = HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian");
        // The horde around its leader, each member standing on the mesh as in play.
        for (int placed = 0, tries = 0; placed < followers && tries < 100 * followers; ++tries) {
            Vector3 at = leader->position() + Vector3{Random::Range(-8.0f, 8.0f), 0, Random::Range(-8.0f, 8.0f)};
            NavMeshHit hit;
            if (!NavMesh::SamplePosition(at, hit, 0.5f, NavMesh::AllAreas)) continue;
            GameObject* z = Instantiate(*civilian, HLBehaviour::GAME->trash.get(), hit.position, Quaternion::identity());
            z->GetComponent<Controller>()->Zombify(false);
            ++placed;
        }
        Runner runner(*HLBehaviour::GAME->map());
        for (int i = 0; i < 50; ++i) {
            runner.Steer(leader->position());
            engine.Frame(0.02f);
        }
        double withPath = 0;
        int samples = 0;
        for (auto _ : state) {
            runner.Steer(HLBehaviour::PLAYER->GetLeaderTransform()->position());
            engine.Frame(0.02f);
            state.PauseTiming();
            withPath += ShareWithPath();
            ++samples;
            state.ResumeTiming();
        }
        state.counters["horde"] = HLBehaviour::PLAYER->zombiesParent->childCount();
        state.counters["with_path"] = samples ? withPath / samples : 0;
        engine.Shutdown();
    }
    Resources::Clear();
    PlayerPrefs::Use(nullptr);
}
}  // namespace

BENCHMARK(GameStep)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(150);
