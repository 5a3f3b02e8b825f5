// A game step with the horde cut off from its leader: the leader stands on a roof of the largest map
// and N followers crowd below it, each stopped at the end of its way checking whether the leader can
// be reached and running on toward it (the worst case of the followers' climbing).
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/core/GameSystems.h"
#include "game/level/Player.h"
#include "gameutils/BaseManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/ResourcesManager.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Instantiate.h"
#include "platform/storage/PlayerPrefs.h"

using namespace platform;
using namespace Hollin;

namespace {
void HordeBelowLeaderOnRoof(benchmark::State& state) {
    const int followers = static_cast<int>(state.range(0));
    Log::SetStderr(false);
    Random::Seed(1);
    auto dir = std::filesystem::temp_directory_path() / "horde-bench-climb";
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
        for (int i = 0; i < 110; ++i) engine.Frame(0.02f);  // the leader grows to its size
        // Map4's Wall3: a block 3.5 units high centred at (-42, 1.75, 6).
        Controller* leader = HLBehaviour::PLAYER->GetLeader();
        leader->body()->SetPosition({-42, 3.5f, 6});
        GameObject* civilian = HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian");
        for (int i = 0; i < followers; ++i) {
            Vector3 at{-36 + Random::Range(-2.0f, 2.0f), 0, 6 + Random::Range(-6.0f, 6.0f)};
            GameObject* z = Instantiate(*civilian, HLBehaviour::GAME->trash.get(), at, Quaternion::identity());
            z->GetComponent<Controller>()->Zombify(false);
        }
        for (int i = 0; i < 150; ++i) engine.Frame(0.02f);
        for (auto _ : state) engine.Frame(0.02f);
        state.counters["horde"] = HLBehaviour::PLAYER->zombiesParent->childCount();
        engine.Shutdown();
    }
    Resources::Clear();
    PlayerPrefs::Use(nullptr);
}
}  // namespace

BENCHMARK(HordeBelowLeaderOnRoof)->Arg(30)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(150);
