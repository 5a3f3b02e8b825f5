/*
 * Turns the first Init call into a recorded flag and a log line; later calls return early and
 * change nothing.
 */
#include "gameutils/MmpManager.h"

#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(MmpManager)
void MmpManager::Reflect(platform::TypeBuilder<MmpManager>& t) { t.Field("_initialized", &MmpManager::_initialized); }

void MmpManager::Init() {
    if (_initialized) return;
    _initialized = true;
    platform::Log::Info("[MMP] init (no attribution service in this build)");
}

}  // namespace Hollin::GameUtils
