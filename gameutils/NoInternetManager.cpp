/*
 * Hides the blocker canvas on awakening, then makes its visibility follow the device's network
 * state at each CheckInternet call.
 */
#include "gameutils/NoInternetManager.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/device/Device.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(NoInternetManager)
void NoInternetManager::Reflect(platform::TypeBuilder<NoInternetManager>& t) { t.Field("canvas", &NoInternetManager::canvas); }

void NoInternetManager::Awake() {
    BaseManager::Awake();
    if (canvas) canvas->SetActive(false);
}

void NoInternetManager::CheckInternet() {
    if (!canvas) return;
    const bool offline = !platform::Device::Current().isNetworkReachable();
    // SetActive is called only on a change, so repeated checks leave the canvas alone.
    if (canvas->activeSelf() != offline) canvas->SetActive(offline);
}

}  // namespace Hollin::GameUtils
