#pragma once
#include <string>

#include "gameutils/BaseManager.h"

namespace platform { class GameObject; }

namespace Hollin::GameUtils {

// The sound manager: effects by name (flat or following a character) and by random folder, and the
// music. The operations are in place for the game's callers; they play nothing until the audio module
// is wired in.
class SoundManager : public BaseManager {
    HL_REFLECT(SoundManager, BaseManager)
public:
    enum class EffectFolder { KingIdles = 0, PeopleDeaths = 1, ZombieCrunches = 2, ZombieDeaths = 3, ZombieIdles = 4 };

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
};

}  // namespace Hollin::GameUtils
