#pragma once
// The game scene with its sound manager, the device put in an A/B-test sample first.
#include <functional>
#include <string>

#include "gameutils/ABTestingManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/SoundManager.h"
#include "gameutils/SoundResourcesManager.h"
#include "platform/audio/AudioSystem.h"
#include "platform/time/Time.h"
#include "tests/game/GameFixture.h"

namespace sound_test {

class SoundFixture : public game_test::GameFixture {
protected:
    void TearDown() override {
        Hollin::GameUtils::ABTestingManager::forcedSample.clear();
        platform::Time::timeScale = 1;
        GameFixture::TearDown();
    }
    // Stores `sample` as this install's A/B-test sample (unless empty), loads the game scene, lets
    // `beforeFirstFrame` change what it likes (the configuration, an audio output), then runs 2 frames.
    void StartSound(const std::string& sample = "1-sound",
                    const std::function<void()>& beforeFirstFrame = {}) {
        if (!sample.empty()) platform::PlayerPrefs::SetString(Hollin::GameUtils::ABTestingManager::PLAYER_SAMPLE, sample);
        StartEngine();
        if (beforeFirstFrame) beforeFirstFrame();
        platform::SceneLoader::Load("Scenes/Game");
        Frames(2);
        sound = Hollin::GameUtils::HLManager::instance->soundManager.get();
        ASSERT_NE(sound, nullptr);
    }
    Hollin::GameUtils::HLConfig& Config() { return *Hollin::GameUtils::HLManager::instance->hlConfig; }
    const Hollin::GameUtils::SoundManager::SoundElement* Element(const std::string& key) const {
        auto it = sound->effects().find(key);
        return it == sound->effects().end() ? nullptr : &it->second;
    }
    // How many times the source of name + key has started a sound (0 when it has none).
    int Plays(const std::string& key) const {
        auto* e = Element(key);
        return e && e->audioSource ? e->audioSource->playCount() : 0;
    }

    Hollin::GameUtils::SoundManager* sound = nullptr;
};

}  // namespace sound_test
