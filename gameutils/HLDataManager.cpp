/*
 * Adds a first-run timestamp, in whole seconds since the system clock's epoch, to the settings
 * store it inherits from ADataManager.
 */
#include "gameutils/HLDataManager.h"

#include <chrono>

#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(HLDataManager)
void HLDataManager::Reflect(platform::TypeBuilder<HLDataManager>&) {}

void HLDataManager::Awake() {
    ADataManager::Awake();
    // Written only when the key is absent, so later launches keep the first value.
    if (!HasKey(TIMESTAMP)) SetInt(TIMESTAMP, GetTimestamp());
}

int HLDataManager::GetTimestamp() {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    return static_cast<int>(ms / 1000);
}

}  // namespace Hollin::GameUtils
