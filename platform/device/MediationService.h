#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/Event.h"
#include "platform/device/MediationNetwork.h"

namespace platform {

class Engine;

// The advertising mediation service: banner, interstitial and rewarded placements over a local,
// simulated network. It initialises after a delay, loads advertisements with a latency and a failure
// rate, shows full-screen advertisements with a countdown (closed by the player through the close
// button, or by themselves when the countdown ends), keeps a banner at the bottom centre refreshed,
// and has a debugger screen listing its placements. What it shows is drawn by MediationScreen.
//
// Every event is delivered on the main thread from Update, in the order it happened; an event caused
// by a call (a show, a load) is delivered on the next Update, never inside the call. Its clock is
// real time, fed by Update, so advertisements run while the game clock stands still.
class MediationService {
public:
    enum class ConsentDialogState { Unknown = 0, Applies = 1, DoesNotApply = 2 };
    enum class BannerPosition { TopCenter, BottomCenter };
    enum class Format { Banner, Interstitial, Rewarded };

    struct SdkConfiguration {
        ConsentDialogState consentDialogState = ConsentDialogState::Unknown;
    };
    struct AdInfo {
        std::string adUnitIdentifier;
        std::string networkName = "Local";
        std::string creativeIdentifier;
    };
    struct ErrorInfo {
        int code = 0;
        std::string message;
    };
    struct Reward {
        std::string label = "reward";
        int amount = 1;
    };

    // The error codes of the events.
    static constexpr int kNoFill = 204;
    static constexpr int kNotInitialized = -5603;
    static constexpr int kNotReady = -24;
    static constexpr int kDisplayFailed = -23;
    static constexpr int kInvalidAdUnit = -5601;

    struct BannerEvents {
        Event<std::string, AdInfo> OnAdLoadedEvent;
        Event<std::string, ErrorInfo> OnAdLoadFailedEvent;
        Event<std::string, AdInfo> OnAdClickedEvent;
    };
    struct FullscreenEvents {
        Event<std::string, AdInfo> OnAdLoadedEvent;
        Event<std::string, ErrorInfo> OnAdLoadFailedEvent;
        Event<std::string, ErrorInfo, AdInfo> OnAdDisplayFailedEvent;
        Event<std::string, AdInfo> OnAdDisplayedEvent;
        Event<std::string, AdInfo> OnAdHiddenEvent;
        Event<std::string, AdInfo> OnAdClickedEvent;
    };
    struct RewardedEvents : FullscreenEvents {
        // Comes before the hidden event of a video watched to the end.
        Event<std::string, Reward, AdInfo> OnAdReceivedRewardEvent;
    };

    Event<SdkConfiguration> OnSdkInitializedEvent;
    BannerEvents Banner;
    FullscreenEvents Interstitial;
    RewardedEvents Rewarded;

    explicit MediationService(uint32_t seed = 0);

    // The simulated network. Without a call, the first InitializeSdk reads "Config/MediationNetwork"
    // from the resource store (built-in values when there is no such file).
    void Configure(const MediationNetwork& network);
    const MediationNetwork& network() const { return network_; }

    // The application's key: 86 characters of letters, digits, '-' and '_'. Initialising with any
    // other key is refused (logged, never initialised).
    void SetSdkKey(const std::string& key);
    static bool IsValidSdkKey(const std::string& key);
    void InitializeSdk();
    bool IsInitialized() const { return initialized_; }

    void SetHasUserConsent(bool consent) { userConsent_ = consent; }
    bool HasUserConsent() const { return userConsent_; }
    void SetIsAgeRestrictedUser(bool restricted) { ageRestricted_ = restricted; }
    bool IsAgeRestrictedUser() const { return ageRestricted_; }

    void CreateBanner(const std::string& adUnit, BannerPosition position);
    void ShowBanner(const std::string& adUnit);
    void HideBanner(const std::string& adUnit);

    void LoadInterstitial(const std::string& adUnit);
    bool IsInterstitialReady(const std::string& adUnit) const;
    void ShowInterstitial(const std::string& adUnit);
    void LoadRewardedAd(const std::string& adUnit);
    bool IsRewardedAdReady(const std::string& adUnit) const;
    void ShowRewardedAd(const std::string& adUnit);

    void ShowMediationDebugger() { debuggerShown_ = true; }
    void HideMediationDebugger() { debuggerShown_ = false; }
    bool mediationDebuggerShown() const { return debuggerShown_; }

    // A stalled network answers nothing: its clock stops and nothing is delivered until it resumes
    // (what was under way then arrives late).
    void SetStalled(bool stalled) { stalled_ = stalled; }
    bool stalled() const { return stalled_; }

    // Advances the network by `realSeconds` and delivers what happened.
    void Update(float realSeconds);
    double now() const { return now_; }

    // ---- what the screen shows and what the player does there ----
    // The full-screen advertisement on screen, if any.
    bool fullscreenShown() const { return !showing_.empty(); }
    Format fullscreenFormat() const;
    const std::string& fullscreenAdUnit() const { return showing_; }
    float fullscreenSecondsLeft() const;
    // The close button is there once closeDelay has passed.
    bool CanCloseFullscreen() const;
    // The player closes the advertisement (a rewarded video closed before its end grants nothing).
    // False when nothing can be closed now.
    bool CloseFullscreen();
    // The player taps the advertisement.
    void ClickFullscreen();
    // The banner is on screen: shown, and an advertisement is loaded in it.
    bool bannerVisible() const;
    BannerPosition bannerPosition() const { return bannerPosition_; }
    void ClickBanner();
    // One line per placement for the debugger: identifier, format, state and counts.
    std::vector<std::string> DebuggerLines() const;

    // The service of the running engine (installed by InstallMediation), or null.
    static MediationService* Current();

private:
    enum class UnitState { Idle, Loading, Ready, Failed, Showing };
    struct Unit {
        Format format = Format::Interstitial;
        UnitState state = UnitState::Idle;
        int loads = 0, fills = 0, failures = 0, shows = 0;
        int creative = 0;
    };
    struct Timer {
        double due;
        uint64_t order;
        std::function<void()> fn;
    };

    float Draw();  // uniform in [0, 1)
    void After(double seconds, std::function<void()> fn);
    void Post(std::function<void()> event) { events_.push_back(std::move(event)); }
    Unit* Find(const std::string& adUnit, Format format);
    const Unit* Find(const std::string& adUnit, Format format) const;
    AdInfo Info(const std::string& adUnit, const Unit& u) const;
    void Load(const std::string& adUnit, Format format);
    void Show(const std::string& adUnit, Format format);
    void LoadBanner();
    void EndFullscreen(bool watchedToEnd);
    void EnsureConfigured();

    MediationNetwork network_;
    bool configured_ = false;
    std::mt19937 random_;
    double now_ = 0;
    uint64_t timerOrder_ = 0;
    std::vector<Timer> timers_;
    std::vector<std::function<void()>> events_;

    std::string sdkKey_;
    bool initializing_ = false;
    bool initialized_ = false;
    bool userConsent_ = false;
    bool ageRestricted_ = false;
    bool debuggerShown_ = false;
    bool stalled_ = false;

    std::map<std::string, Unit> units_;
    std::string bannerUnit_;
    BannerPosition bannerPosition_ = BannerPosition::BottomCenter;
    bool bannerShown_ = false;
    bool bannerLoaded_ = false;
    bool bannerRefreshDue_ = false;
    uint64_t bannerGeneration_ = 0;  // drops refreshes and retries of an earlier banner

    std::string showing_;  // ad unit of the full-screen advertisement on screen
    double shownAt_ = 0;
    float duration_ = 0;
    uint64_t showGeneration_ = 0;  // drops the countdown end of an advertisement already closed
};

// Installs the service as a system of the engine: it is pumped once a frame with the frame's real
// time, after the updates and scheduled calls. Its random draws are its own, seeded from `seed`.
void InstallMediation(Engine& engine, uint32_t seed);

}  // namespace platform
