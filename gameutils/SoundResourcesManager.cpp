/*
 * Fills seven name-to-clip tables from folders of the resource store when the component wakes, and
 * exposes those tables as reflected fields. One loader serves all the folders. A list of pointers
 * to the five folder tables is built last and is not reflected, so it exists only after waking.
 */
#include "gameutils/SoundResourcesManager.h"

#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

using namespace platform;

PLATFORM_DEFINE_TYPE(SoundResourcesManager)
void SoundResourcesManager::Reflect(TypeBuilder<SoundResourcesManager>& t) {
    // The tables hold the clips through references, so a release of unused assets keeps them.
    t.Field("effects", &SoundResourcesManager::effects)
        .Field("musics", &SoundResourcesManager::musics)
        .Field("kingIdles", &SoundResourcesManager::kingIdles)
        .Field("peopleDeaths", &SoundResourcesManager::peopleDeaths)
        .Field("zombieCrunches", &SoundResourcesManager::zombieCrunches)
        .Field("zombieDeaths", &SoundResourcesManager::zombieDeaths)
        .Field("zommbieIdles", &SoundResourcesManager::zommbieIdles);
}

SoundResourcesManager::ClipTable SoundResourcesManager::LoadClips(const std::string& path) {
    ClipTable table;
    // Copying into the ordered map makes iteration follow clip names, whatever order the loader
    // returned.
    for (auto& [name, clip] : LoadDictionary<AudioClip>(path)) table[name] = clip;
    return table;
}

void SoundResourcesManager::Awake() {
    HLBehaviour::Awake();
    effects = LoadClips("Sounds/Effects");
    musics = LoadClips("Sounds/Musics");
    kingIdles = LoadClips("Sounds/Effects/KingIdles");
    peopleDeaths = LoadClips("Sounds/Effects/PeopleDeaths");
    zombieCrunches = LoadClips("Sounds/Effects/ZombieCrunches");
    zombieDeaths = LoadClips("Sounds/Effects/ZombieDeaths");
    zommbieIdles = LoadClips("Sounds/Effects/ZombieIdles");
    // The entries point at this object's own members, so loading a table again keeps them valid,
    // but they must not outlive the object.
    randomEffects = {&kingIdles, &peopleDeaths, &zombieCrunches, &zombieDeaths, &zommbieIdles};
}

}  // namespace Hollin::GameUtils
