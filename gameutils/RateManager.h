#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of the app-rating request. This build never puts one on screen; while one is shown,
// interstitials are held back.
class RateManager : public BaseManager {
    PLATFORM_REFLECT(RateManager, BaseManager)
public:
    bool IsShow() const { return isShow; }
    // Set while the rating request is on screen.
    bool isShow = false;
};

}  // namespace Hollin::GameUtils
