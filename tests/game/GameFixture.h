#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/GameSystems.h"
#include "game/core/GlobalState.h"
#include "game/core/HLBehaviour.h"
#include "gameutils/BaseManager.h"
#include "gameutils/HLManager.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/scene/Engine.h"
#include "platform/storage/PlayerPrefs.h"
#include "tests/support/TestSupport.h"

namespace game_test {

// A fresh store in a temporary directory and an engine over the real assets (or a fixture folder).
// Each test starts from the program's start state (Hollin::ResetGlobalState) and leaves it so.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Hollin::ResetGlobalState();
        OpenStore();
    }
    void TearDown() override {
        StopEngine();
        Hollin::ResetGlobalState();
    }

    void OpenStore() {
        store = platform::KeyValueStore::Open(dir / "prefs.db");
        platform::PlayerPrefs::Use(store.get());
    }
    // A restart within a test keeps what the test set: the registries read empty once the previous
    // engine's objects are gone.
    void StartEngine(const std::string& assets = "assets") {
        StopEngine();
        platform::Resources::SetRoot(assets);
        engine = std::make_unique<platform::Engine>();
        Hollin::InstallGameSystems(*engine);
    }
    // The shipped content with the maps of a fixture folder in place of the shipped ones (a test level
    // that places the shipped templates), built under the test's temporary directory.
    std::string ShippedContentWithMaps(const std::string& mapsFolder) {
        namespace fs = std::filesystem;
        fs::path root = dir.Path() / "assets";
        fs::create_directories(root);
        for (const auto& e : fs::directory_iterator("assets"))
            if (e.path().filename() != "Maps") fs::create_directory_symlink(fs::absolute(e.path()), root / e.path().filename());
        fs::create_directory_symlink(fs::absolute(mapsFolder), root / "Maps");
        return root.string();
    }
    // A run of the game: engine, the game scene (of `assets`), and `frames` frames.
    void StartGame(int frames = 1, const std::string& assets = "assets") {
        StartEngine(assets);
        platform::SceneLoader::Load("Scenes/Game");
        Frames(frames);
    }
    void StopEngine() {
        engine.reset();
        platform::Resources::Clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(0.02f);
    }
    bool Logged(const std::string& text) const {
        for (auto level : {platform::LogLevel::Info, platform::LogLevel::Warning, platform::LogLevel::Error})
            for (const auto& l : log.At(level))
                if (l.text.find(text) != std::string::npos) return true;
        return false;
    }
    platform::GameObject* Find(const std::string& path) const;

    test_support::TempDir dir;
    test_support::LogCapture log;
    std::unique_ptr<platform::KeyValueStore> store;
    std::unique_ptr<platform::Engine> engine;
};

inline platform::GameObject* GameFixture::Find(const std::string& path) const {
    std::string root = path.substr(0, path.find('/'));
    std::string rest = path.size() > root.size() ? path.substr(root.size() + 1) : "";
    for (platform::GameObject* r : engine->scene().GetRootGameObjects())
        if (r->name == root) {
            platform::Transform* t = rest.empty() ? r->transform() : r->transform()->Find(rest);
            if (t) return t->gameObject();
        }
    return nullptr;
}

}  // namespace game_test
