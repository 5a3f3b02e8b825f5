#pragma once
#include <functional>
#include <string>

#include "game/core/Game.h"
#include "gameutils/AdsManager.h"
#include "gameutils/HLConfig.h"
#include "gameutils/HLManager.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneLoader.h"
#include "platform/device/MediationService.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/time/Time.h"
#include "platform/ui/Button.h"
#include "tests/game/GameFixture.h"
#include "tests/support/FakeDevice.h"

namespace game_test {

// The game's own scene and configuration over the shipped advertising network, made reliable
// (no failed loads or displays) unless a test says otherwise, on a fake device.
class AdsFixture : public GameFixture {
protected:
    using Service = platform::MediationService;

    platform::MediationNetwork ShippedNetwork(float loadFailure = 0, float displayFailure = 0) {
        platform::Resources::SetRoot("assets");
        platform::MediationNetwork n = *platform::Resources::Load<platform::MediationNetwork>("Config/MediationNetwork");
        n.loadFailureRate = loadFailure;
        n.displayFailureRate = displayFailure;
        return n;
    }
    // The game at a stored level; `configure` may change the shipped configuration before the scene
    // reads it.
    void StartAt(int level, const platform::MediationNetwork& network,
                 const std::function<void(Hollin::GameUtils::HLConfig&)>& configure = {}) {
        platform::PlayerPrefs::SetInt("LEVEL1", level);
        StartEngine();
        if (configure) configure(*platform::Resources::Load<Hollin::GameUtils::HLConfig>("Config/HLConfig"));
        Service::Current()->Configure(network);
        platform::SceneLoader::Load("Scenes/Game");
        Frames(1);
    }
    void StartAt(int level = 1) { StartAt(level, ShippedNetwork()); }
    void StartEngine() {
        StopEngine();
        platform::Resources::SetRoot("assets");
        engine = std::make_unique<platform::Engine>();
        Hollin::InstallGameSystems(*engine);
    }

    Hollin::GameUtils::AdsManager& ads() { return *Hollin::GameUtils::HLManager::instance->adsManager; }
    Service& service() { return *Service::Current(); }
    Hollin::Game& game() { return *Hollin::HLBehaviour::GAME; }
    platform::Button* ButtonAt(const std::string& path) {
        platform::GameObject* go = Find(path);
        return go ? go->GetComponent<platform::Button>() : nullptr;
    }
    // Runs frames until `done` holds, at most `limit`; false if it never did.
    template <class F>
    bool FramesUntil(F done, int limit = 1000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // Taps the close button of the advertisement on screen as soon as it shows.
    void CloseAd() {
        ASSERT_TRUE(FramesUntil([&] { return ButtonAt("MediationScreen/AdScreen/bCloseAd") &&
                                             ButtonAt("MediationScreen/AdScreen/bCloseAd")->CanBeClicked(); }, 200));
        ASSERT_TRUE(ButtonAt("MediationScreen/AdScreen/bCloseAd")->Click());
        Frames(1);
    }
    int Pref(const std::string& key) { return platform::PlayerPrefs::GetInt(key, 0); }

    test_support::FakeDevice device;
};

}  // namespace game_test
