#pragma once
#include <map>
#include <string>
#include <vector>

#include "gameutils/AResourcesManager.h"
#include "platform/audio/AudioClip.h"

namespace Hollin::GameUtils {

// The sound manager's clip tables, loaded from the resource store when it is created. `effects`
// holds every clip under "Sounds/Effects", the five folders' clips included (names are unique across
// them); `randomEffects` lists the five folder tables in SoundManager::EffectFolder order.
class SoundResourcesManager : public AResourcesManager {
    PLATFORM_REFLECT(SoundResourcesManager, AResourcesManager)
public:
    using ClipTable = std::map<std::string, platform::Ref<platform::AudioClip>>;

    ClipTable effects;
    ClipTable musics;
    ClipTable kingIdles;
    ClipTable peopleDeaths;
    ClipTable zombieCrunches;
    ClipTable zombieDeaths;
    ClipTable zommbieIdles;
    std::vector<ClipTable*> randomEffects;

    void Awake() override;

private:
    ClipTable LoadClips(const std::string& path);
};

}  // namespace Hollin::GameUtils
