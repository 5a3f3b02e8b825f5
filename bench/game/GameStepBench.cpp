// A whole headless game step (physics step plus frame) on the largest map with a horde of N followers
// chasing the leader and prey, each follower recomputing its path every step; and the same with 20
// cops posted around the horde, firing at it (bullets in flight, lying and shrinking, zombies dying)
// or asleep (the same scene without a shot).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "game/characters/AIController.h"
#include "game/characters/Bullet.h"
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
#include "platform/core/Random.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Instantiate.h"
#include "platform/storage/PlayerPrefs.h"

using namespace platform;
using namespace Hollin;

namespace {
// `cops` cops on a ring around the horde, awake and firing or asleep.
void Run(benchmark::State& state, int followers, int cops, bool firing) {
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
        if (cops > 0) {
            // Under fire the horde stands in an open square of the map, the cops around it.
            const Vector3 open{-6, 0, 24};
            leader->SetPosition(open);
            if (auto* body = HLBehaviour::PLAYER->GetLeader()->body()) body->SetPosition(open);
        }
        Map* map = HLBehaviour::GAME->map();
        GameObject* civilian = HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian");
        for (int i = 0; i < followers; ++i) {
            Vector3 at = leader->position() + Vector3{Random::Range(-6.0f, 6.0f), 0, Random::Range(-6.0f, 6.0f)};
            GameObject* z = Instantiate(*civilian, HLBehaviour::GAME->trash.get(), at, Quaternion::identity());
            z->GetComponent<Controller>()->Zombify(false);
            if (cops > 0) map->AddZombie(z->transform());  // counted among the infected, as a bitten one is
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
        for (int i = 0; i < 50; ++i) engine.Frame(0.02f);
        auto count = [](const char* what) {
            std::vector<Bullet*> bullets;
            HLBehaviour::GAME->trash->gameObject()->GetComponentsInChildren<Bullet>(bullets, true);
            int live = 0;
            for (Bullet* b : bullets) live += b->gameObject()->activeSelf();
            return std::string(what) == "all" ? static_cast<int>(bullets.size()) : live;
        };
        const int firedBefore = count("all");
        float angle = 0;
        int liveSum = 0;
        for (auto _ : state) {
            angle += cops > 0 ? 0 : 0.5f;  // the leader runs a wide circle; under fire it holds its ground
            if (cops == 0) HLBehaviour::PLAYER->Move(angle);
            engine.Frame(0.02f);
            state.PauseTiming();
            liveSum += count("live");
            state.ResumeTiming();
        }
        state.counters["horde"] = HLBehaviour::PLAYER->zombiesParent->childCount();
        state.counters["cops"] = posted;
        state.counters["shots"] = count("all") - firedBefore;
        state.counters["bulletsAlive"] = static_cast<double>(liveSum) / static_cast<double>(state.iterations());
        engine.Shutdown();
    }
    Resources::Clear();
    PlayerPrefs::Use(nullptr);
}

void GameStep(benchmark::State& state) { Run(state, static_cast<int>(state.range(0)), 0, false); }
// Arg 1: the cops fire; 0: they sleep.
void GameStepUnderFire(benchmark::State& state) { Run(state, 300, 20, state.range(0) != 0); }
}  // namespace

BENCHMARK(GameStep)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(150);
BENCHMARK(GameStepUnderFire)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(150);
