/*
 * Simulates an advertising service on a clock of its own, with latencies and failures taken from
 * random draws. Requests such as Load(), Show() and CreateBanner() change a unit's state and set
 * timers with After(); Update() advances the clock, runs the due timers and then delivers the
 * queued events, so handlers run inside Update() and not inside the request. InitializeSdk() has
 * to come first and its delay has to pass, or requests are refused. A full-screen unit goes from
 * Loading to Ready to Showing to Idle, and needs a new load for each show.
 */
#include "platform/device/MediationService.h"

#include <algorithm>
#include <memory>

#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/time/Time.h"

namespace platform {

namespace {

const char* FormatName(MediationService::Format f) {
    switch (f) {
        case MediationService::Format::Banner: return "banner";
        case MediationService::Format::Interstitial: return "interstitial";
        case MediationService::Format::Rewarded: return "rewarded";
    }
    return "?";
}

// Pumps the engine's service once a frame with the frame's real time.
class MediationSystem : public EngineSystem {
public:
    explicit MediationSystem(uint32_t seed) : service(seed) {}
    int order() const override { return 50; }
    void AfterUpdate(float) override { service.Update(Time::unscaledDeltaTime); }
    MediationService service;
};

}  // namespace

MediationService::MediationService(uint32_t seed) : random_(seed ^ 0x5EED0ADu) {}

// Takes all the values or none, so one bad value leaves the earlier settings whole. Timers already
// set keep their due times, while closeDelay is read afresh and applies even to an advertisement
// on screen. Success also marks the service configured, so settings passed in before
// InitializeSdk() win over the asset.
void MediationService::Configure(const MediationNetwork& network) {
    if (std::string p = network.Problem(); !p.empty()) {
        Log::Error("[Mediation] network settings refused: " + p + "; keeping the previous ones");
        return;
    }
    network_.initDelay = network.initDelay;
    network_.loadLatencyMin = network.loadLatencyMin;
    network_.loadLatencyMax = network.loadLatencyMax;
    network_.loadFailureRate = network.loadFailureRate;
    network_.displayFailureRate = network.displayFailureRate;
    network_.interstitialSeconds = network.interstitialSeconds;
    network_.rewardedSeconds = network.rewardedSeconds;
    network_.closeDelay = network.closeDelay;
    network_.bannerRefreshSeconds = network.bannerRefreshSeconds;
    network_.consentApplies = network.consentApplies;
    configured_ = true;
}

void MediationService::EnsureConfigured() {
    if (configured_) return;
    if (auto* n = Resources::Load<MediationNetwork>("Config/MediationNetwork"))
        Configure(*n);
    else
        Log::Info("[Mediation] no Config/MediationNetwork: the network keeps its built-in settings");
    // Set even when the asset is absent or refused, so the lookup and its log message happen once.
    configured_ = true;
}

void MediationService::SetSdkKey(const std::string& key) { sdkKey_ = key; }

bool MediationService::IsValidSdkKey(const std::string& key) {
    if (key.size() != 86) return false;
    return std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

void MediationService::InitializeSdk() {
    EnsureConfigured();
    // A repeated call is dropped without a second event. A bad key leaves both flags clear, so the
    // caller can set another key and try again.
    if (initialized_ || initializing_) return;
    if (!IsValidSdkKey(sdkKey_)) {
        // The key itself is never written to the log.
        Log::Error("[Mediation] cannot initialise: the SDK key must be 86 characters of letters, digits, '-' and '_' (it has " +
                   std::to_string(sdkKey_.size()) + " characters)");
        return;
    }
    initializing_ = true;
    After(network_.initDelay, [this] {
        initialized_ = true;
        initializing_ = false;
        SdkConfiguration config;
        config.consentDialogState = network_.consentApplies ? ConsentDialogState::Applies : ConsentDialogState::DoesNotApply;
        Post([this, config] { OnSdkInitializedEvent.Invoke(config); });
    });
}

// Dropping the low 8 bits of a 32-bit draw leaves 24, which a float holds exactly. The result lies
// in [0, 1), at most 16777215 / 16777216, so a failure rate of 0 never fails a request and a rate
// of 1 always does.
float MediationService::Draw() { return static_cast<float>(random_() >> 8) * (1.0f / 16777216.0f); }

void MediationService::After(double seconds, std::function<void()> fn) {
    // A negative delay counts as 0. The rising order number settles ties between timers due at the
    // same moment.
    timers_.push_back({now_ + std::max(0.0, seconds), timerOrder_++, std::move(fn)});
}

MediationService::Unit* MediationService::Find(const std::string& adUnit, Format format) {
    auto it = units_.find(adUnit);
    return it != units_.end() && it->second.format == format ? &it->second : nullptr;
}

const MediationService::Unit* MediationService::Find(const std::string& adUnit, Format format) const {
    auto it = units_.find(adUnit);
    return it != units_.end() && it->second.format == format ? &it->second : nullptr;
}

MediationService::AdInfo MediationService::Info(const std::string& adUnit, const Unit& u) const {
    AdInfo info;
    info.adUnitIdentifier = adUnit;
    info.creativeIdentifier = std::string(FormatName(u.format)) + "-" + std::to_string(u.creative);
    return info;
}

// ---- full-screen placements ----

void MediationService::Load(const std::string& adUnit, Format format) {
    // The lambdas below may refer to the events object because it is a member of the service; the
    // ad unit name is copied, since the caller's string may be gone when they run.
    FullscreenEvents& events = format == Format::Rewarded ? static_cast<FullscreenEvents&>(Rewarded) : Interstitial;
    auto fail = [this, &events, adUnit](int code, std::string message) {
        Post([&events, adUnit, code, message] { events.OnAdLoadFailedEvent.Invoke(adUnit, ErrorInfo{code, message}); });
    };
    if (!initialized_) return fail(kNotInitialized, "the SDK is not initialised");
    // The first accepted request fixes a unit's format: loading one name as an interstitial and
    // later as a rewarded video fails with kInvalidAdUnit.
    auto it = units_.find(adUnit);
    if (adUnit.empty() || (it != units_.end() && it->second.format != format))
        return fail(kInvalidAdUnit, "\"" + adUnit + "\" is not a " + FormatName(format) + " ad unit");
    Unit& u = units_[adUnit];
    u.format = format;
    // Dropped without an event, as an advertisement is already on its way, waiting or on screen.
    // Idle and Failed units go on to load.
    if (u.state == UnitState::Loading || u.state == UnitState::Ready || u.state == UnitState::Showing) return;
    u.state = UnitState::Loading;
    ++u.loads;
    // With a range of 1 to 3 s, a draw of 0.25 gives 1 + 0.25 * 2 = 1.5 s. Both draws are made
    // now, so the outcome is settled before the wait begins.
    const float latency = network_.loadLatencyMin + Draw() * (network_.loadLatencyMax - network_.loadLatencyMin);
    const bool noFill = Draw() < network_.loadFailureRate;
    After(latency, [this, &events, adUnit, noFill] {
        Unit& unit = units_[adUnit];
        if (unit.state != UnitState::Loading) return;
        if (noFill) {
            unit.state = UnitState::Failed;
            ++unit.failures;
            Post([&events, adUnit] { events.OnAdLoadFailedEvent.Invoke(adUnit, ErrorInfo{kNoFill, "No fill"}); });
            return;
        }
        unit.state = UnitState::Ready;
        unit.creative = ++unit.fills;
        AdInfo info = Info(adUnit, unit);
        Post([&events, adUnit, info] { events.OnAdLoadedEvent.Invoke(adUnit, info); });
    });
}

void MediationService::Show(const std::string& adUnit, Format format) {
    FullscreenEvents& events = format == Format::Rewarded ? static_cast<FullscreenEvents&>(Rewarded) : Interstitial;
    Unit* u = Find(adUnit, format);
    auto fail = [this, &events, adUnit, u](int code, std::string message) {
        AdInfo info = u ? Info(adUnit, *u) : AdInfo{adUnit, "Local", ""};
        Post([&events, adUnit, code, message, info] { events.OnAdDisplayFailedEvent.Invoke(adUnit, ErrorInfo{code, message}, info); });
    };
    if (!initialized_) return fail(kNotInitialized, "the SDK is not initialised");
    if (!u || u->state != UnitState::Ready) return fail(kNotReady, "no advertisement is ready");
    // The refused unit stays Ready and can be shown once the screen is free.
    if (!showing_.empty()) return fail(kDisplayFailed, "another advertisement is on screen");
    if (Draw() < network_.displayFailureRate) {
        u->state = UnitState::Idle;  // the advertisement is spent
        return fail(kDisplayFailed, "the advertisement could not be displayed");
    }
    u->state = UnitState::Showing;
    ++u->shows;
    showing_ = adUnit;
    shownAt_ = now_;
    duration_ = std::min(format == Format::Rewarded ? network_.rewardedSeconds : network_.interstitialSeconds,
                         MediationNetwork::kMaxAdSeconds);
    // Ties the end timer to this one show, since a timer is not removed when the advertisement
    // closes early. If this show gets 5, an early close moves the counter to 6 and the next show
    // to 7; the old timer still fires, but its 5 no longer matches and the new advertisement is
    // left alone.
    const uint64_t generation = ++showGeneration_;
    AdInfo info = Info(adUnit, *u);
    Post([&events, adUnit, info] { events.OnAdDisplayedEvent.Invoke(adUnit, info); });
    After(duration_, [this, generation] {
        if (generation == showGeneration_ && !showing_.empty()) EndFullscreen(true);
    });
}

void MediationService::EndFullscreen(bool watchedToEnd) {
    const std::string adUnit = showing_;
    Unit& u = units_[adUnit];
    const bool rewarded = u.format == Format::Rewarded;
    // Idle before the hidden event goes out, so its handler can load the next advertisement at
    // once; a unit still Showing would have that load dropped.
    u.state = UnitState::Idle;
    AdInfo info = Info(adUnit, u);
    showing_.clear();
    ++showGeneration_;
    // Queued ahead of the hidden event, so a handler that reacts to the closing already knows of
    // the reward. CloseFullscreen() passes false, so closing early earns none.
    if (rewarded && watchedToEnd) Post([this, adUnit, info] { Rewarded.OnAdReceivedRewardEvent.Invoke(adUnit, Reward{}, info); });
    FullscreenEvents& events = rewarded ? static_cast<FullscreenEvents&>(Rewarded) : Interstitial;
    Post([&events, adUnit, info] { events.OnAdHiddenEvent.Invoke(adUnit, info); });
}

void MediationService::LoadInterstitial(const std::string& adUnit) { Load(adUnit, Format::Interstitial); }
void MediationService::LoadRewardedAd(const std::string& adUnit) { Load(adUnit, Format::Rewarded); }
void MediationService::ShowInterstitial(const std::string& adUnit) { Show(adUnit, Format::Interstitial); }
void MediationService::ShowRewardedAd(const std::string& adUnit) { Show(adUnit, Format::Rewarded); }

bool MediationService::IsInterstitialReady(const std::string& adUnit) const {
    const Unit* u = Find(adUnit, Format::Interstitial);
    return initialized_ && u && u->state == UnitState::Ready;
}

bool MediationService::IsRewardedAdReady(const std::string& adUnit) const {
    const Unit* u = Find(adUnit, Format::Rewarded);
    return initialized_ && u && u->state == UnitState::Ready;
}

MediationService::Format MediationService::fullscreenFormat() const {
    auto it = units_.find(showing_);
    return it != units_.end() ? it->second.format : Format::Interstitial;
}

float MediationService::fullscreenSecondsLeft() const {
    if (showing_.empty()) return 0;
    return std::max(0.0f, duration_ - static_cast<float>(now_ - shownAt_));
}

bool MediationService::CanCloseFullscreen() const {
    // Uses the same tolerance as Update(): a hundred frames of 0.02f add up to slightly under 2 s
    // and must still satisfy a closeDelay of 2.
    return !showing_.empty() && now_ - shownAt_ + 1e-6 >= network_.closeDelay;
}

bool MediationService::CloseFullscreen() {
    if (!CanCloseFullscreen()) return false;
    EndFullscreen(false);
    return true;
}

void MediationService::ClickFullscreen() {
    if (showing_.empty()) return;
    const std::string adUnit = showing_;
    const Unit& u = units_[adUnit];
    FullscreenEvents& events = u.format == Format::Rewarded ? static_cast<FullscreenEvents&>(Rewarded) : Interstitial;
    AdInfo info = Info(adUnit, u);
    Post([&events, adUnit, info] { events.OnAdClickedEvent.Invoke(adUnit, info); });
}

// ---- banner ----

void MediationService::CreateBanner(const std::string& adUnit, BannerPosition position) {
    // Refusals here are only logged; no load-failed event follows, unlike in Load().
    if (!initialized_) {
        Log::Warning("[Mediation] banner \"" + adUnit + "\" not created: the SDK is not initialised");
        return;
    }
    auto it = units_.find(adUnit);
    if (adUnit.empty() || (it != units_.end() && it->second.format != Format::Banner)) {
        Log::Warning("[Mediation] \"" + adUnit + "\" is not a banner ad unit");
        return;
    }
    units_[adUnit].format = Format::Banner;
    bannerUnit_ = adUnit;
    bannerPosition_ = position;
    // A new banner starts hidden and empty. It becomes visible after both ShowBanner() and a
    // successful load, in either order.
    bannerShown_ = false;
    bannerLoaded_ = false;
    // Outdates the load and refresh timers of the previous banner; otherwise two refresh chains
    // would run side by side.
    ++bannerGeneration_;
    LoadBanner();
}

void MediationService::LoadBanner() {
    Unit& u = units_[bannerUnit_];
    if (u.state != UnitState::Ready) u.state = UnitState::Loading;  // a refresh keeps the old creative up
    ++u.loads;
    const float latency = network_.loadLatencyMin + Draw() * (network_.loadLatencyMax - network_.loadLatencyMin);
    const bool noFill = Draw() < network_.loadFailureRate;
    const uint64_t generation = bannerGeneration_;
    const std::string adUnit = bannerUnit_;
    After(latency, [this, generation, adUnit, noFill] {
        if (generation != bannerGeneration_) return;
        Unit& unit = units_[adUnit];
        if (noFill) {
            ++unit.failures;
            // A failed refresh leaves the unit Ready with its old creative; only a banner that has
            // not loaded yet becomes Failed.
            if (!bannerLoaded_) unit.state = UnitState::Failed;
            Post([this, adUnit] { Banner.OnAdLoadFailedEvent.Invoke(adUnit, ErrorInfo{kNoFill, "No fill"}); });
        } else {
            unit.state = UnitState::Ready;
            unit.creative = ++unit.fills;
            bannerLoaded_ = true;
            AdInfo info = Info(adUnit, unit);
            Post([this, adUnit, info] { Banner.OnAdLoadedEvent.Invoke(adUnit, info); });
        }
        // A banner refreshes itself (and retries a failed load) on its own clock; a hidden banner
        // waits until it is shown again.
        After(network_.bannerRefreshSeconds, [this, generation] {
            // This wait starts when the load has answered, so with a latency of 2 s and a refresh
            // of 30 s, a shown banner sends requests about 32 s apart.
            if (generation != bannerGeneration_) return;
            if (bannerShown_)
                LoadBanner();
            else
                bannerRefreshDue_ = true;
        });
    });
}

void MediationService::ShowBanner(const std::string& adUnit) {
    if (adUnit.empty() || adUnit != bannerUnit_) {
        Log::Warning("[Mediation] no banner \"" + adUnit + "\" to show");
        return;
    }
    bannerShown_ = true;
    // The refresh came due while the banner was hidden and set no further timer, so the chain has
    // to be restarted here.
    if (bannerRefreshDue_) {
        bannerRefreshDue_ = false;
        LoadBanner();
    }
}

void MediationService::HideBanner(const std::string& adUnit) {
    if (adUnit.empty() || adUnit != bannerUnit_) {
        Log::Warning("[Mediation] no banner \"" + adUnit + "\" to hide");
        return;
    }
    bannerShown_ = false;
}

bool MediationService::bannerVisible() const { return bannerShown_ && bannerLoaded_; }

void MediationService::ClickBanner() {
    if (!bannerVisible()) return;
    const std::string adUnit = bannerUnit_;
    AdInfo info = Info(adUnit, units_[adUnit]);
    Post([this, adUnit, info] { Banner.OnAdClickedEvent.Invoke(adUnit, info); });
}

// ---- clock ----

void MediationService::Update(float realSeconds) {
    // While stalled, the clock stands still and events already queued wait as well.
    if (stalled_) return;
    now_ += std::max(0.0f, realSeconds);
    // Due timers in the order they fall due (ties: the order they were set); a timer may set others.
    // The tolerance lets frames of 0.02 s (not exact in binary) reach a due time on the frame that
    // should reach it.
    const double reached = now_ + 1e-6;
    for (;;) {
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->due <= reached && (due == timers_.end() || it->due < due->due || (it->due == due->due && it->order < due->order)))
                due = it;
        if (due == timers_.end()) break;
        // Moved out and erased before the call, because fn() may call After(), which can
        // reallocate timers_ and leave the iterator invalid.
        std::function<void()> fn = std::move(due->fn);
        timers_.erase(due);
        fn();
    }
    // Events caused by the handlers themselves wait for the next update.
    std::vector<std::function<void()>> ready;
    // The swap gives the loop below a list that no handler can grow. Events posted by the timers
    // just run are still delivered in this update.
    ready.swap(events_);
    for (auto& e : ready) e();
}

std::vector<std::string> MediationService::DebuggerLines() const {
    std::vector<std::string> lines;
    // States only whether the key has the right form, without showing the key.
    lines.push_back(std::string("SDK: ") + (initialized_ ? "initialised" : initializing_ ? "initialising" : "not initialised") +
                    ", key " + (IsValidSdkKey(sdkKey_) ? "valid" : "invalid"));
    lines.push_back(std::string("Consent: ") + (userConsent_ ? "given" : "not given") + ", age restricted: " +
                    (ageRestricted_ ? "yes" : "no") + ", consent rules " + (network_.consentApplies ? "apply" : "do not apply"));
    for (const auto& [id, u] : units_) {
        const char* state = "idle";
        switch (u.state) {
            case UnitState::Idle: state = "idle"; break;
            case UnitState::Loading: state = "loading"; break;
            case UnitState::Ready: state = "ready"; break;
            case UnitState::Failed: state = "no fill"; break;
            case UnitState::Showing: state = "on screen"; break;
        }
        lines.push_back(std::string(FormatName(u.format)) + " " + id + ": " + state + ", loads " + std::to_string(u.loads) +
                        ", filled " + std::to_string(u.fills) + ", no fill " + std::to_string(u.failures) + ", shown " +
                        std::to_string(u.shows));
    }
    return lines;
}

// Null without a current engine or before InstallMediation(), so callers have to check. The
// service lives inside the engine's system, so the pointer must not outlast that system.
MediationService* MediationService::Current() {
    Engine* engine = Engine::Current();
    auto* system = engine ? engine->GetSystem<MediationSystem>() : nullptr;
    return system ? &system->service : nullptr;
}

void InstallMediation(Engine& engine, uint32_t seed) {
    // A second call changes nothing: the first service stays, with its state and its seed.
    if (!engine.GetSystem<MediationSystem>()) engine.AddSystem(std::make_unique<MediationSystem>(seed));
}

}  // namespace platform
