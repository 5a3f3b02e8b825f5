// A whole headless game step (physics step plus frame) on the largest map with a horde of N followers
// chasing the leader and prey, each follower recomputing its path every step.
#include <benchmark/benchmark.h>

#include <filesystem>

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
#include "platform/scene/Engine.h"
#include "platform/scene/Instantiate.h"
#include "platform/storage/PlayerPrefs.h"

using namespace platform;
using namespace Hollin;

namespace {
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
        for (int i = 0; i < followers; ++i) {
            Vector3 at = leader->position() + Vector3{Random::Range(-6.0f, 6.0f), 0, Random::Range(-6.0f, 6.0f)};
            GameObject* z = Instantiate(*civilian, HLBehaviour::GAME->trash.get(), at, Quaternion::identity());
            z->GetComponent<Controller>()->Zombify(false);
        }
        for (int i = 0; i < 50; ++i) engine.Frame(0.02f);
        float angle = 0;
        for (auto _ : state) {
            angle += 0.5f;  // the leader runs a wide circle
            HLBehaviour::PLAYER->Move(angle);
            engine.Frame(0.02f);
        }
        state.counters["horde"] = HLBehaviour::PLAYER->zombiesParent->childCount();
        engine.Shutdown();
    }
    Resources::Clear();
    PlayerPrefs::Use(nullptr);
}
}  // namespace

BENCHMARK(GameStep)->Arg(30)->Arg(300)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(150);
