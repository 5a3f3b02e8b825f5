/*
 * Runs the banner, interstitials and rewarded videos of a mediation service and gives control back
 * to the game after a full-screen advertisement. Awake starts the service; its initialized event
 * sends the consent and then sets up the kinds that have a key. A show stores the caller's action,
 * pauses the music and sets _pending; the displayed event freezes game time, and the hidden or
 * failed event settles the showing and runs the action. Watchdog timers step in when those events
 * do not come, and _showGeneration tells them whether their showing is still the current one.
 */
#include "gameutils/AdsManager.h"

#include <utility>

#include "gameutils/AnalyticsManager.h"
#include "gameutils/GdprManager.h"
#include "gameutils/HLConfig.h"
#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/MmpManager.h"
#include "gameutils/RateManager.h"
#include "gameutils/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/device/Device.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace Hollin::GameUtils {

using namespace platform;
using Service = MediationService;

PLATFORM_DEFINE_TYPE(AdsManager)
void AdsManager::Reflect(TypeBuilder<AdsManager>& t) {
    // Invoke is given LoadInterstitial, LoadRewardedAd and _ShowInterstitial as strings, so
    // renaming one of them means changing its registration and its Invoke calls together.
    t.Field("iInterstitial", &AdsManager::iInterstitial)
        .Field("iLoader", &AdsManager::iLoader)
        .Field("iBanner", &AdsManager::iBanner)
        .Field("rewardedVisible", &AdsManager::rewardedVisible)
        .Field("interstitialVisible", &AdsManager::interstitialVisible)
        .Field("_finishRewarded", &AdsManager::_finishRewarded)
        .Field("_delayInterstitial", &AdsManager::_delayInterstitial)
        .Field("_isEnableRewarded", &AdsManager::_isEnableRewarded)
        .Field("_isEnableInterstitial", &AdsManager::_isEnableInterstitial)
        .Field("_isEnableBanner", &AdsManager::_isEnableBanner)
        .Field("_bannerHide", &AdsManager::_bannerHide)
        .Field("_hasDataPrivacy", &AdsManager::_hasDataPrivacy)
        .Field("_canDisplayInterstitial", &AdsManager::_canDisplayInterstitial)
        .Field("_onDisplayTimeScale", &AdsManager::_onDisplayTimeScale)
        .Field("_musicPaused", &AdsManager::_musicPaused)
        .Static("DATA_PRIVACY_URL", &AdsManager::DATA_PRIVACY_URL)
        .Method("LoadInterstitial", &AdsManager::LoadInterstitial)
        .Method("LoadRewardedAd", &AdsManager::LoadRewardedAd)
        .Method("_ShowInterstitial", &AdsManager::_ShowInterstitial);
}

namespace {
void Show(Image* image, bool shown) {
    if (image) image->gameObject()->SetActive(shown);
}
// The managers are looked up at each use and may be null: an advertisement then still runs, only
// without being counted or without touching the music.
AnalyticsManager* Analytics() {
    HLManager* m = BaseManager::HLMANAGER.get();
    return m ? m->analyticsManager.get() : nullptr;
}
HLDataManager* Data() {
    HLManager* m = BaseManager::HLMANAGER.get();
    return m ? m->dataManager.get() : nullptr;
}
SoundManager* Sound() {
    HLManager* m = BaseManager::HLMANAGER.get();
    return m ? m->soundManager.get() : nullptr;
}
}  // namespace

std::string AdsManager::SDK_KEY() {
    HLManager* m = HLMANAGER.get();
    return m && m->hlConfig ? m->hlConfig->SdkKey : std::string();
}

const HLConfig* AdsManager::Config() const {
    HLManager* m = HLMANAGER.get();
    return m && m->hlConfig ? m->hlConfig.get() : nullptr;
}

float AdsManager::GetInterstitialDelay() const {
    const HLConfig* c = Config();
    return c ? c->InterstitialInterval : 20;
}
// An empty key, also the answer without a configuration, switches that kind of advertisement off:
// its Initialize method returns before setting the enable flag.
std::string AdsManager::GetInterstitialKey() const { return Config() ? Config()->AndroidInterstitial : std::string(); }
std::string AdsManager::GetRewardedKey() const { return Config() ? Config()->AndroidRewarded : std::string(); }
std::string AdsManager::GetBannerKey() const { return Config() ? Config()->AndroidBanner : std::string(); }

void AdsManager::Awake() {
    BaseManager::Awake();
    Show(iBanner.get(), false);
    Show(iInterstitial.get(), false);
    if (GetInterstitialKey().empty() && GetRewardedKey().empty() && GetBannerKey().empty()) {
        HLConfig::LogWarning("[Ads] not init");
        return;
    }
    _service = Service::Current();
    if (!_service) {
        HLConfig::LogWarning("[Ads] no mediation service: advertising stays off");
        return;
    }
    // Subscribed before InitializeSdk, so the event is not missed even if it is raised during that
    // call.
    _service->OnSdkInitializedEvent.Subscribe(*this, [this](Service::SdkConfiguration c) { OnSdkInitializedEvent(c); });
    _service->SetSdkKey(SDK_KEY());
    _service->InitializeSdk();
}

void AdsManager::OnSdkInitializedEvent(const Service::SdkConfiguration& sdkConfiguration) {
    _sdkConfiguration = sdkConfiguration;
    if (HLMANAGER && HLMANAGER->mmpManager) HLMANAGER->mmpManager->Init();
    // DisplayGDPR reads this flag to choose between the consent dialog and the privacy page.
    if (sdkConfiguration.consentDialogState == Service::ConsentDialogState::Applies) _hasDataPrivacy = true;
    InitConsentAndAds();
}

void AdsManager::InitConsent() {
    if (!_service) return;
    HLDataManager* data = Data();
    _service->SetHasUserConsent(data ? data->GetGdprAds() : true);
    _service->SetIsAgeRestrictedUser(false);
}

// Needs _service to be set, since the three methods use it without a test. It is meant to run
// once, as they create the banner and subscribe handlers.
void AdsManager::InitAds() {
    InitializeBannerAds();
    InitializeInterstitialAds();
    InitializeRewardedAds();
}

void AdsManager::InitConsentAndAds() {
    // Consent goes first because InitAds already requests the first advertisements.
    InitConsent();
    InitAds();
}

// ---- banner ----

void AdsManager::InitializeBannerAds() {
    const std::string key = GetBannerKey();
    if (key.empty()) return;
    // Set before the HideBanner call below, which otherwise only logs a warning and returns.
    _isEnableBanner = true;
    _service->CreateBanner(key, Service::BannerPosition::BottomCenter);
    // The key is captured by value because the handler outlives this function. The unit is
    // compared because the event reports the unit it concerns.
    _service->Banner.OnAdClickedEvent.Subscribe(*this, [key](std::string unit, Service::AdInfo) {
        if (unit != key) return;
        if (AnalyticsManager* a = Analytics()) a->BannerClick();
    });
    _service->Banner.OnAdLoadedEvent.Subscribe(*this, [key](std::string unit, Service::AdInfo) {
        if (unit != key) return;
        if (AnalyticsManager* a = Analytics()) a->BannerShow();
    });
    const HLConfig* c = Config();
    if (!c || c->BannerDisplayOnInit) HideBanner(false);
}

void AdsManager::HideBanner(bool hide) {
    if (!_isEnableBanner) {
        HLConfig::LogWarning("[Ads] not init");
        return;
    }
    _bannerHide = hide;
    if (hide)
        _service->HideBanner(GetBannerKey());
    else
        _service->ShowBanner(GetBannerKey());
    SyncBannerStrip();
}

// The strip backs the banner where it is on screen: shown and loaded. Before the first load (or while
// every load fails) there is no banner, and an empty strip would only hide the game.
void AdsManager::SyncBannerStrip() {
    // Called on each update as well as from HideBanner, so the strip also follows a banner that
    // finishes loading later.
    Show(iBanner.get(), _isEnableBanner && !_bannerHide && _service && _service->bannerVisible());
}

// ---- interstitials ----

void AdsManager::InitializeInterstitialAds() {
    const std::string key = GetInterstitialKey();
    if (key.empty()) return;
    _isEnableInterstitial = true;
    // The countdown starts full: the first unforced interstitial has to wait a whole interval
    // after the service is ready.
    _delayInterstitial = GetInterstitialDelay();
    auto& e = _service->Interstitial;
    e.OnAdLoadedEvent.Subscribe(*this, [](std::string, Service::AdInfo) {});
    e.OnAdLoadFailedEvent.Subscribe(*this, [this, key](std::string unit, Service::ErrorInfo) {
        // Tries again after 2 seconds, and goes on doing so as long as loads fail.
        if (unit == key) Invoke("LoadInterstitial", 2);
    });
    e.OnAdDisplayFailedEvent.Subscribe(*this, [this, key](std::string unit, Service::ErrorInfo error, Service::AdInfo) {
        if (unit != key) return;
        Log::Warning("[Ads] interstitial display failed: " + error.message);
        OnInterstitialDisplayFailed();
    });
    e.OnAdHiddenEvent.Subscribe(*this, [this, key](std::string unit, Service::AdInfo) {
        if (unit == key) OnInterstitialHidden();
    });
    e.OnAdDisplayedEvent.Subscribe(*this, [this, key](std::string unit, Service::AdInfo) {
        if (unit == key) OnInterstitialDisplayed();
    });
    e.OnAdClickedEvent.Subscribe(*this, [key](std::string unit, Service::AdInfo) {
        if (unit != key) return;
        if (AnalyticsManager* a = Analytics()) a->InterstitialClick();
    });
    LoadInterstitial();
}

void AdsManager::LoadInterstitial() {
    if (_service && _isEnableInterstitial) _service->LoadInterstitial(GetInterstitialKey());
}

void AdsManager::OnInterstitialDisplayed() {
    // A repeated event must not get further: it would save the frozen time scale 0 as the one to
    // return to.
    if (interstitialVisible) return;
    // Shown after the game already went on without it: the music pauses again for it.
    if (_pending != Pending::Interstitial)
        PauseMusic();
    _pending = Pending::Interstitial;
    interstitialVisible = true;
    // The game may be running at another speed than 1: a scale of 0.5 is kept here and comes back
    // when the advertisement closes.
    _onDisplayTimeScale = Time::timeScale;
    Time::timeScale = 0;
    if (AnalyticsManager* a = Analytics()) a->InterstitialShow();
    if (HLDataManager* d = Data()) d->IncrementInterstitialsNb();
    // From here on only a close ends the showing, so a second watchdog guards against one that
    // does not come.
    WatchClose(Pending::Interstitial);
}

void AdsManager::OnInterstitialHidden() {
    if (!interstitialVisible && _pending != Pending::Interstitial) {
        LoadInterstitial();  // the game already went on without this one
        return;
    }
    // A close can arrive without a displayed event before it. Time was not frozen then, and
    // _onDisplayTimeScale would hold the value of some earlier showing.
    const bool wasVisible = interstitialVisible;
    interstitialVisible = false;
    if (wasVisible) Time::timeScale = _onDisplayTimeScale;
    LoadInterstitial();
    UnPauseMusic();
    Show(iInterstitial.get(), false);
    _pending = Pending::None;
    ++_showGeneration;
    // The interval restarts before the caller's flow goes on, so that flow cannot show the next one at once.
    _delayInterstitial = GetInterstitialDelay();
    // The member is emptied before the action runs, so the action can start another showing and
    // store its own there, and a late event cannot run this one twice.
    auto action = std::exchange(aInterstitial, nullptr);
    if (action) action();
}

void AdsManager::OnInterstitialDisplayFailed() {
    // The next one is requested in either case, even when the showing itself has already been
    // settled.
    LoadInterstitial();
    // Goes on only for a showing that still waits to appear. One on screen is settled by its
    // close, and one already given up has no action left to run.
    if (_pending != Pending::Interstitial || interstitialVisible) return;
    // Nothing came on screen: the caller's flow goes on as if no interstitial had been due.
    _pending = Pending::None;
    // Unlike a close, a failure does not restart the interval, so the next request can be due as
    // soon as an interstitial is loaded.
    ++_showGeneration;
    UnPauseMusic();
    Show(iInterstitial.get(), false);
    auto action = std::exchange(aInterstitial, nullptr);
    if (action) action();
}

bool AdsManager::IsInterstitial(bool force) const {
    if (!_canDisplayInterstitial) return false;
    if (!_isEnableInterstitial) return false;
    // Force skips the interval only; the other conditions hold for forced calls too.
    if (!(_delayInterstitial <= 0 || force)) return false;
    HLManager* m = HLMANAGER.get();
    if (m && m->rateManager && m->rateManager->IsShow()) return false;
    // One full-screen advertisement at a time.
    if (_pending != Pending::None || IsInterstitialOrRewardedVisible()) return false;
    return _service && _service->IsInterstitialReady(GetInterstitialKey());
}

bool AdsManager::ShowInterstitial(std::function<void()> action, float delai, bool force) {
    if (!IsInterstitial(force)) {
        // A false flag holds back one request: this refusal sets it to true again, and the next
        // call is judged by the other conditions.
        _canDisplayInterstitial = true;
        if (action) action();
        return false;
    }
    // A negative delai shows the advertisement at once without the waiting image, 0 at once with
    // it, and 2 puts the image up for 2 seconds first.
    Show(iInterstitial.get(), delai >= 0);
    PauseMusic();
    aInterstitial = std::move(action);
    // Set before the delay begins, so IsInterstitial and IsRewardBasedVideo refuse other requests
    // during the wait.
    _pending = Pending::Interstitial;
    ++_showGeneration;
    if (delai > 0)
        Invoke("_ShowInterstitial", delai);
    else
        _ShowInterstitial();
    return true;
}

void AdsManager::_ShowInterstitial() {
    if (!_service) return;
    _service->ShowInterstitial(GetInterstitialKey());
    // The watchdog starts with the actual show call, so the delay before it does not count towards
    // the timeout.
    WatchShow(Pending::Interstitial);
}

// ---- rewarded videos ----

void AdsManager::InitializeRewardedAds() {
    const std::string key = GetRewardedKey();
    if (key.empty()) return;
    _isEnableRewarded = true;
    auto& e = _service->Rewarded;
    e.OnAdLoadedEvent.Subscribe(*this, [](std::string, Service::AdInfo) {});
    e.OnAdReceivedRewardEvent.Subscribe(*this, [this, key](const std::string& unit, const Service::Reward&, const Service::AdInfo&) {
        // The reward is only noted here; the caller hears of it when the video closes, once time
        // and music are running again.
        if (unit == key) _finishRewarded = true;
    });
    e.OnAdHiddenEvent.Subscribe(*this, [this, key](std::string unit, Service::AdInfo) {
        if (unit == key) OnRewardedHidden();
    });
    e.OnAdLoadFailedEvent.Subscribe(*this, [this, key](std::string unit, Service::ErrorInfo) {
        if (unit == key) Invoke("LoadRewardedAd", 2);
    });
    e.OnAdDisplayFailedEvent.Subscribe(*this, [this, key](std::string unit, Service::ErrorInfo error, Service::AdInfo) {
        if (unit != key) return;
        Log::Warning("[Ads] rewarded video display failed: " + error.message);
        OnRewardedDisplayFailed();
    });
    e.OnAdDisplayedEvent.Subscribe(*this, [this, key](std::string unit, Service::AdInfo) {
        if (unit == key) OnRewardedDisplayed();
    });
    e.OnAdClickedEvent.Subscribe(*this, [key](std::string unit, Service::AdInfo) {
        if (unit != key) return;
        if (AnalyticsManager* a = Analytics()) a->RewardedClick();
    });
    LoadRewardedAd();
}

void AdsManager::LoadRewardedAd() {
    if (_service && _isEnableRewarded) _service->LoadRewardedAd(GetRewardedKey());
}

void AdsManager::OnRewardedDisplayed() {
    if (rewardedVisible) return;
    // The music is already paused when ShowRewarded started this video. It needs pausing here when
    // the video appears after the display watchdog gave it up.
    if (_pending != Pending::Rewarded)
        PauseMusic();
    _pending = Pending::Rewarded;
    rewardedVisible = true;
    _onDisplayTimeScale = Time::timeScale;
    Time::timeScale = 0;
    if (AnalyticsManager* a = Analytics()) a->RewardedShow();
    if (HLDataManager* d = Data()) d->IncrementRewardedsNb();
    WatchClose(Pending::Rewarded);
}

void AdsManager::OnRewardedHidden() {
    // The showing was settled earlier, for instance by a watchdog. A late close only requests the
    // next video.
    if (!rewardedVisible && _pending != Pending::Rewarded) {
        LoadRewardedAd();
        return;
    }
    const bool wasVisible = rewardedVisible;
    rewardedVisible = false;
    if (wasVisible) Time::timeScale = _onDisplayTimeScale;
    LoadRewardedAd();
    UnPauseMusic();
    _pending = Pending::None;
    ++_showGeneration;
    auto action = std::exchange(aRewarded, nullptr);
    // A video closed before its reward event answers false.
    if (action) action(_finishRewarded);
}

void AdsManager::OnRewardedDisplayFailed() {
    LoadRewardedAd();
    if (_pending != Pending::Rewarded || rewardedVisible) return;
    // Nothing was watched: no reward, and the caller hears so.
    _pending = Pending::None;
    ++_showGeneration;
    UnPauseMusic();
    auto action = std::exchange(aRewarded, nullptr);
    if (action) action(false);
}

bool AdsManager::IsRewardBasedVideo() const {
    if (!_isEnableRewarded || !_service) return false;
    // Shares _pending with the interstitials, so neither kind can start while the other is waiting
    // or on screen.
    if (_pending != Pending::None || IsInterstitialOrRewardedVisible()) return false;
    return _service->IsRewardedAdReady(GetRewardedKey());
}

bool AdsManager::ShowRewarded(std::function<void(bool)> action) {
    aRewarded = std::move(action);
    if (!IsRewardBasedVideo()) {
        auto a = std::exchange(aRewarded, nullptr);
        if (a) a(false);
        return false;
    }
    PauseMusic();
    // Cleared for each showing, or the reward of the previous video would count for this one.
    _finishRewarded = false;
    _pending = Pending::Rewarded;
    ++_showGeneration;
    _service->ShowRewardedAd(GetRewardedKey());
    WatchShow(Pending::Rewarded);
    return true;
}

// ---- watchdogs ----

void AdsManager::WatchShow(Pending what) {
    // Keeps the number of this showing. If a show makes it 5 and the close 6, the timer finds 5
    // outdated and leaves a later showing alone. The unscaled clock keeps the timeout independent
    // of the game's time scale.
    const int generation = _showGeneration;
    ScheduleCall(
        DISPLAY_TIMEOUT,
        [this, what, generation] {
            if (generation != _showGeneration || _pending != what || IsInterstitialOrRewardedVisible()) return;
            Log::Warning(std::string("[Ads] the mediation service did not display the ") +
                         (what == Pending::Interstitial ? "interstitial" : "rewarded video") + "; going on without it");
            if (what == Pending::Interstitial)
                OnInterstitialDisplayFailed();
            else
                OnRewardedDisplayFailed();
        },
        Clock::Unscaled);
}

void AdsManager::WatchClose(Pending what) {
    // This timer has to use the unscaled clock: the time scale is 0 while the advertisement is up,
    // so one in game time would not run out.
    const int generation = _showGeneration;
    ScheduleCall(
        CLOSE_TIMEOUT,
        [this, what, generation] {
            if (generation != _showGeneration) return;
            const bool visible = what == Pending::Interstitial ? interstitialVisible : rewardedVisible;
            if (!visible) return;
            Log::Warning(std::string("[Ads] the mediation service did not close the ") +
                         (what == Pending::Interstitial ? "interstitial" : "rewarded video") + "; going on");
            // Takes the same path as a real close. For a rewarded video that includes the reward,
            // if its event has already come.
            if (what == Pending::Interstitial)
                OnInterstitialHidden();
            else
                OnRewardedHidden();
        },
        Clock::Unscaled);
}

// ---- the rest ----

void AdsManager::PauseMusic() {
    _musicPaused = true;
    if (SoundManager* s = Sound()) s->PauseMusic();
}

void AdsManager::UnPauseMusic() {
    _musicPaused = false;
    if (SoundManager* s = Sound()) s->UnPauseMusic();
}

void AdsManager::Update() {
    LoaderRotate();
    SyncBannerStrip();
    // Runs down to 0 or just below, which IsInterstitial takes as due.
    if (_delayInterstitial > 0) _delayInterstitial -= Time::deltaTime;
}

void AdsManager::LoaderRotate() {
    // Scaled by the frame time to turn equally fast at any frame rate: a frame of 0.02 s turns it
    // by -5.4 about z.
    if (iLoader) iLoader->transform()->Rotate(Vector3{0, 0, -270 * Time::deltaTime});
}

// Uses the same saved value as the display handlers. Calls have to be paired with TimeScaleOn: a
// second one in a row would save 0.
void AdsManager::TimeScaleOff() {
    _onDisplayTimeScale = Time::timeScale;
    Time::timeScale = 0;
}

void AdsManager::TimeScaleOn() { Time::timeScale = _onDisplayTimeScale; }

void AdsManager::DisplayGDPR() {
    if (!_hasDataPrivacy) {
        Device::Current().OpenURL(DATA_PRIVACY_URL);
        return;
    }
    // Remembered before hiding, so that a banner the game had hidden itself stays hidden after the
    // dialog.
    const bool bannerWasShown = !_bannerHide;
    if (bannerWasShown) HideBanner(true);
    HLManager* m = HLMANAGER.get();
    if (!m || !m->gdprManager) return;
    m->gdprManager->Show([this, bannerWasShown] {
        // Only the consent is sent again; InitConsentAndAds would also create the banner and
        // subscribe the handlers once more.
        InitConsent();
        if (bannerWasShown) {
            HideBanner(true);
            HideBanner(false);
        }
    });
}

}  // namespace Hollin::GameUtils
