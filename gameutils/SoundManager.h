#pragma once
#include <map>
#include <string>

#include "gameutils/BaseManager.h"
#include "gameutils/HlGameObjectExtensions.h"
#include "platform/audio/AudioSource.h"

namespace platform { class GameObject; }

namespace Hollin::GameUtils {

class SoundResourcesManager;

// The sound manager: effects by name (flat or following a character) and by random folder, and the
// music.
//
// Each effect name joined with the caller's key owns one audio source, made on first use under this
// object and reused afterwards; a request of the same name and key within `delta` seconds of game
// time of the last one that started is dropped, so a burst of identical events sounds once. Effects
// play only when the application has them (HLConfig.SoundEffect), the player has them on (stored
// setting) and the device is in the "sound" A/B-test sample. The music is one looping source,
// governed by HLConfig.SoundMusic and the player's music setting.
class SoundManager : public BaseManager {
    PLATFORM_REFLECT(SoundManager, BaseManager)
public:
    enum class EffectFolder { KingIdles = 0, PeopleDeaths = 1, ZombieCrunches = 2, ZombieDeaths = 3, ZombieIdles = 4 };

    // The source of one effect name + key, and the earliest game time it may start again.
    struct SoundElement {
        PLATFORM_REFLECT_STRUCT(SoundElement)
        platform::Ref<platform::AudioSource> audioSource;
        float time = 0;
    };

    // The parameters of one request.
    struct SoundEffectSetup {
        float delta = 0.03f;
        std::string key;
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        platform::GameObject* spacialParent = nullptr;
        float spacialMaxDistance = 10;
    };

    EffectFolder effectFolder = EffectFolder::KingIdles;  // tunable; nothing reads it

    void Awake() override;

    void PlayEffect(const std::string& song, float volume = 1, const std::string& key = "", float delta = 0.03f);
    void PlayEffect(const std::string& song, float volume, float pitch, const std::string& key = "",
                    float delta = 0.03f);
    void PlayEffect(const std::string& song, float volume, float pitch, platform::GameObject* spacialParent,
                    float spacialMaxDistance, bool loop = false, const std::string& key = "", float delta = 0.03f);
    void PlayRandomEffectInFolder(EffectFolder folder, float volume, float pitch,
                                  platform::GameObject* spacialParent = nullptr, float spacialMaxDistance = 10,
                                  bool loop = false, const std::string& key = "", float delta = 0.03f);
    void PlayMusic(const std::string& song, float volume = 0.5f);
    void PauseMusic();
    void UnPauseMusic();
    void StopMusic();
    void CheckStartStopMusic();

    bool CanMusic() const;
    void _PlayEffect(const std::string& song, const SoundEffectSetup& setup);

    // What tests and the scene dump look at.
    const std::map<std::string, SoundElement>& effects() const { return _effects; }
    platform::AudioSource* musicSource() const { return _audioSourceMusics.get(); }
    SoundResourcesManager* resources() const;

private:
    // A new child object named `n` (the type's name when empty) carrying a new T.
    template <class T>
    T* AddObject(const std::string& n = "") {
        return HlGameObjectExtensions::AddGameObject<T>(gameObject(), n);
    }
    bool CanEffect() const;

    platform::Ref<platform::AudioSource> _audioSourceMusics;
    std::map<std::string, SoundElement> _effects;
    platform::Ref<SoundResourcesManager> _rc;
};

}  // namespace Hollin::GameUtils

namespace platform {
template <>
struct EnumNames<Hollin::GameUtils::SoundManager::EffectFolder> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"KingIdles", "PeopleDeaths", "ZombieCrunches", "ZombieDeaths", "ZombieIdles"};
};
}  // namespace platform
