#pragma once
#include <functional>
#include <string>

#include "gameutils/BaseManager.h"
#include "platform/device/MediationService.h"
#include "platform/ui/Image.h"

namespace Hollin::GameUtils {

// Advertising: a banner, paced interstitials and rewarded videos through the mediation service.
// Callers hand over the rest of their flow as a continuation, called when the advertisement is over
// or at once when none is shown, so their flow is the same with or without one. While a full-screen
// advertisement is on screen the game clock stands still and the music is paused.
//
// With no ad unit configured the manager stays inactive: every continuation runs at once and every
// rewarded result is false.
class HLConfig;

class AdsManager : public BaseManager {
    PLATFORM_REFLECT(AdsManager, BaseManager)
public:
    static inline const std::string DATA_PRIVACY_URL = "https://www.hollin-games.com/privacy-policy";
    // The application's key for the mediation service; it belongs to the account with the service
    // and is a setting: HLConfig's SdkKey.
    static std::string SDK_KEY();

    // Seconds of real time the service has to display a requested advertisement, and to close one
    // on screen (its countdown is at most 30 s), before the game goes on without it.
    static constexpr float DISPLAY_TIMEOUT = 5;
    static constexpr float CLOSE_TIMEOUT = 45;

    platform::Ref<platform::Image> iInterstitial;
    platform::Ref<platform::Image> iLoader;
    platform::Ref<platform::Image> iBanner;

    bool rewardedVisible = false;
    bool interstitialVisible = false;
    std::function<void(bool)> aRewarded;
    std::function<void()> aInterstitial;

    void Awake() override;
    void Update() override;

    // Shows an interstitial when the pacing allows it and calls `action` when it closes; otherwise
    // calls `action` at once. `delai` >= 0 shows the overlay and starts the advertisement that many
    // seconds of game time later; negative starts it at once without the overlay. `force` ignores the
    // interval. Returns true when an interstitial was started.
    bool ShowInterstitial(std::function<void()> action, float delai = -1, bool force = false);
    bool IsInterstitial(bool force = false) const;
    // Shows a rewarded video; action(true) when it was watched to the end, action(false) otherwise.
    bool ShowRewarded(std::function<void(bool)> action);
    bool IsRewardBasedVideo() const;
    void HideBanner(bool hide);
    // The consent screen, or the privacy page where consent rules do not apply.
    void DisplayGDPR();
    bool IsInterstitialOrRewardedVisible() const { return rewardedVisible || interstitialVisible; }
    void TimeScaleOff();
    void TimeScaleOn();
    std::string GetAppTrackingStatus() const { return {}; }
    bool musicPaused() const { return _musicPaused; }

    float GetInterstitialDelay() const;
    std::string GetInterstitialKey() const;
    std::string GetRewardedKey() const;
    std::string GetBannerKey() const;

    // Scheduled by name.
    void LoadInterstitial();
    void LoadRewardedAd();
    void _ShowInterstitial();

private:
    enum class Pending { None, Interstitial, Rewarded };

    void OnSdkInitializedEvent(const platform::MediationService::SdkConfiguration& sdkConfiguration);
    void InitConsent();
    void InitAds();
    void InitConsentAndAds();
    void InitializeBannerAds();
    void InitializeInterstitialAds();
    void InitializeRewardedAds();
    void LoaderRotate();
    void SyncBannerStrip();
    const HLConfig* Config() const;

    void OnInterstitialDisplayed();
    void OnInterstitialHidden();
    void OnInterstitialDisplayFailed();
    void OnRewardedDisplayed();
    void OnRewardedHidden();
    void OnRewardedDisplayFailed();
    // The service has to display (or close) what was asked within a time; otherwise the game goes on.
    void WatchShow(Pending what);
    void WatchClose(Pending what);
    void PauseMusic();
    void UnPauseMusic();

    bool _finishRewarded = false;
    float _delayInterstitial = 0;
    bool _isEnableRewarded = false;
    bool _isEnableInterstitial = false;
    bool _isEnableBanner = false;
    bool _bannerHide = true;
    bool _hasDataPrivacy = false;
    bool _canDisplayInterstitial = false;
    platform::MediationService::SdkConfiguration _sdkConfiguration;
    float _onDisplayTimeScale = 1;

    platform::MediationService* _service = nullptr;
    Pending _pending = Pending::None;  // a full-screen advertisement asked for and not yet over
    int _showGeneration = 0;           // tells a watchdog whether its advertisement is still the one
    bool _musicPaused = false;         // the music was paused for an advertisement and not yet resumed
};

}  // namespace Hollin::GameUtils
