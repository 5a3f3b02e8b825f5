#pragma once
#include <functional>

#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Advertising: banner, paced interstitials and rewarded videos through the mediation service.
// With no ad unit configured the manager stays inactive: every continuation runs at once and every
// rewarded result is false.
class AdsManager : public BaseManager {
    HL_REFLECT(AdsManager, BaseManager)
public:
    void Awake() override;

    // Shows an interstitial when the pacing allows it and calls `action` when it closes; otherwise calls
    // `action` at once. Returns true when an interstitial was started.
    bool ShowInterstitial(std::function<void()> action, float delai = -1, bool force = false);
    bool IsInterstitial(bool force = false) const;
    // Shows a rewarded video; action(true) when it was watched to the end, action(false) otherwise.
    bool ShowRewarded(std::function<void(bool)> action);
    bool IsRewardBasedVideo() const;
    void HideBanner(bool hide);
    bool IsInterstitialOrRewardedVisible() const { return rewardedVisible || interstitialVisible; }

    bool rewardedVisible = false;
    bool interstitialVisible = false;

private:
    bool _isEnableBanner = false;
    bool _isEnableInterstitial = false;
    bool _isEnableRewarded = false;
};

}  // namespace Hollin::GameUtils
