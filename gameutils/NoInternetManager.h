#pragma once
#include "gameutils/BaseManager.h"
#include "platform/scene/GameObject.h"

namespace Hollin::GameUtils {

// The full-screen blocker shown while the device reports that it cannot reach a network.
class NoInternetManager : public BaseManager {
    PLATFORM_REFLECT(NoInternetManager, BaseManager)
public:
    platform::Ref<platform::GameObject> canvas;

    void Awake() override;
    // Shows the blocker exactly when the network is not reachable.
    void CheckInternet();
};

}  // namespace Hollin::GameUtils
