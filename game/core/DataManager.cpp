/*
 * Moves the stored level up and down and answers whether a character is unlocked, going through
 * the clamped GetLevel so that a damaged stored value is repaired by the next write.
 */
#include "game/core/DataManager.h"

#include <algorithm>

#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

// Its slot in the game's registry.
static const HLBehaviour::RegistrySlot<DataManager> registrySlot(HLBehaviour::DATAMANAGER);

PLATFORM_DEFINE_TYPE(DataManager)
void DataManager::Reflect(platform::TypeBuilder<DataManager>& t) {
    t.Static("PSEUDO", &DataManager::PSEUDO).Static("LEVEL", &DataManager::LEVEL).Static("NUMCHARACTER", &DataManager::NUMCHARACTER);
}

int DataManager::NextLevel() {
    int level = GetLevel() + 1;
    SetInt(LEVEL, level);
    return level;
}

int DataManager::PrevLevel() {
    // At level 1 this is max(0, 1), so the first level is stored again.
    int level = std::max(GetLevel() - 1, DEFAULT_LEVEL);
    SetInt(LEVEL, level);
    return level;
}

bool DataManager::IsUnlockNumCharacter(int num) {
    // Character 0 counts as unlocked from the start: the query itself writes its flag first, which
    // is why this method is not const.
    UnlockNumCharacter(0);
    return GetInt(NUMCHARACTER + std::to_string(num), 0) == 1;
}

}  // namespace Hollin
