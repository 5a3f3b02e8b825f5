#pragma once
// The game booted headless for a benchmark: a fresh store playing stored level `level`, the shipped
// content, the scene loaded, play started. The body runs with the engine; everything is shut down and
// released after it.
#include <filesystem>
#include <string>

#include "game/core/Game.h"
#include "game/core/GameSystems.h"
#include "game/core/HLBehaviour.h"
#include "gameutils/BaseManager.h"
#include "gameutils/HLManager.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/scene/Engine.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/storage/PlayerPrefs.h"

namespace bench_game {

// The largest of the shipped levels.
constexpr int kLargestLevel = 10;

template <class Body>
void PlayLevel(const std::string& name, int level, Body&& body) {
    using namespace platform;
    Log::SetStderr(false);
    Random::Seed(1);
    auto dir = std::filesystem::temp_directory_path() / ("horde-bench-" + name);
    std::filesystem::remove_all(dir);
    auto store = KeyValueStore::Open((dir / "prefs.db").string());
    PlayerPrefs::Use(store.get());
    PlayerPrefs::SetInt("LEVEL1", level);
    Hollin::HLBehaviour::ClearRegistry();
    Hollin::GameUtils::BaseManager::ClearRegistry();
    Hollin::GameUtils::HLManager::instance = nullptr;
    Resources::SetRoot("assets");
    {
        Engine engine;
        Hollin::InstallGameSystems(engine);
        SceneLoader::Load("Scenes/Game");
        for (int i = 0; i < 3; ++i) engine.Frame(0.02f);
        Hollin::HLBehaviour::GAME->SetState(Hollin::Game::States::Playing);
        body(engine);
        engine.Shutdown();
    }
    Resources::Clear();
    PlayerPrefs::Use(nullptr);
}

}  // namespace bench_game
