#include "gameutils/AdsManager.h"

#include "gameutils/HLConfig.h"
#include "gameutils/HLManager.h"

namespace Hollin::GameUtils {

using namespace platform;

HL_DEFINE_TYPE(AdsManager)
void AdsManager::Reflect(TypeBuilder<AdsManager>& t) {
    t.Field("rewardedVisible", &AdsManager::rewardedVisible)
        .Field("interstitialVisible", &AdsManager::interstitialVisible)
        .Field("_isEnableBanner", &AdsManager::_isEnableBanner)
        .Field("_isEnableInterstitial", &AdsManager::_isEnableInterstitial)
        .Field("_isEnableRewarded", &AdsManager::_isEnableRewarded);
}

void AdsManager::Awake() {
    BaseManager::Awake();
    const HLManager* m = HLManager::instance.get();
    const HLConfig* cfg = m && m->hlConfig ? m->hlConfig.get() : nullptr;
    bool configured = cfg && (!cfg->AndroidInterstitial.empty() || !cfg->AndroidRewarded.empty() || !cfg->AndroidBanner.empty());
    if (!configured) {
        HLConfig::LogWarning("[Ads] not init");
        return;
    }
    // A configured ad unit needs the mediation service, which the advertising issue brings; until then
    // the manager stays inactive like an unconfigured one.
}

bool AdsManager::ShowInterstitial(std::function<void()> action, float, bool) {
    // No interstitial can be shown by an inactive manager: the caller's flow goes on at once.
    if (action) action();
    return false;
}

bool AdsManager::IsInterstitial(bool) const { return _isEnableInterstitial; }

bool AdsManager::ShowRewarded(std::function<void(bool)> action) {
    // No video to show: the reward is refused at once.
    if (action) action(false);
    return false;
}

bool AdsManager::IsRewardBasedVideo() const { return _isEnableRewarded; }

void AdsManager::HideBanner(bool) {
    if (!_isEnableBanner) {
        HLConfig::LogWarning("[Ads] not init");
        return;
    }
}

}  // namespace Hollin::GameUtils
