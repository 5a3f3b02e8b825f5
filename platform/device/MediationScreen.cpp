/*
 * Mirrors the mediation service into scene objects and turns button taps into calls on it. No
 * advertisement state is kept here: Sync reads the service afresh in Awake and in each LateUpdate,
 * so a tap changes the service first and shows at the next Sync. The service is looked up at each
 * use because there may be none; then the objects are hidden and taps do nothing.
 */
#include "platform/device/MediationScreen.h"

#include <cmath>

#include "platform/core/ReflectionCodecs.h"
#include "platform/device/MediationService.h"

namespace platform {

PLATFORM_DEFINE_TYPE(MediationScreen)
void MediationScreen::Reflect(TypeBuilder<MediationScreen>& t) {
    t.Field("adScreen", &MediationScreen::adScreen)
        .Field("adTitle", &MediationScreen::adTitle)
        .Field("adCreative", &MediationScreen::adCreative)
        .Field("tCountdown", &MediationScreen::tCountdown)
        .Field("bCloseAd", &MediationScreen::bCloseAd)
        .Field("banner", &MediationScreen::banner)
        .Field("debugger", &MediationScreen::debugger)
        .Field("debuggerText", &MediationScreen::debuggerText)
        .Field("bCloseDebugger", &MediationScreen::bCloseDebugger);
}

namespace {
// Accepts an unset object, and calls SetActive only on a change, since Sync asks for the same
// state frame after frame.
void Show(GameObject* go, bool shown) {
    if (go && go->activeSelf() != shown) go->SetActive(shown);
}
}  // namespace

void MediationScreen::Awake() {
    // Guards against a repeated Awake: a second set of listeners would report each tap twice.
    if (!listening_) {
        listening_ = true;
        // The listeners capture nothing, so they hold no pointer to this screen.
        if (adCreative) adCreative->AddListener([] {
            if (auto* s = MediationService::Current()) s->ClickFullscreen();
        });
        if (bCloseAd) bCloseAd->AddListener([] {
            if (auto* s = MediationService::Current()) s->CloseFullscreen();
        });
        if (banner) banner->AddListener([] {
            if (auto* s = MediationService::Current()) s->ClickBanner();
        });
        if (bCloseDebugger) bCloseDebugger->AddListener([] {
            if (auto* s = MediationService::Current()) s->HideMediationDebugger();
        });
    }
    Sync();
}

void MediationScreen::LateUpdate() { Sync(); }

void MediationScreen::Sync() {
    MediationService* s = MediationService::Current();
    // True only with a service, so the block below uses s unchecked.
    const bool full = s && s->fullscreenShown();
    Show(adScreen.get(), full);
    if (full) {
        const bool rewarded = s->fullscreenFormat() == MediationService::Format::Rewarded;
        if (adTitle) adTitle->text = rewarded ? "REWARDED VIDEO" : "ADVERTISEMENT";
        // Rounded up: 14.2 seconds left reads 15, and 0 never appears while time remains.
        const int left = static_cast<int>(std::ceil(s->fullscreenSecondsLeft()));
        if (tCountdown)
            tCountdown->text = (rewarded ? "Reward in " : "Closes in ") + std::to_string(left) + " s";
    }
    // The close button shows once the advertisement may be closed, and is hidden with the screen so the
    // next advertisement starts without it.
    if (bCloseAd) Show(bCloseAd->gameObject(), full && s->CanCloseFullscreen());
    if (banner) Show(banner->gameObject(), s && s->bannerVisible() && !full);
    const bool debugging = s && s->mediationDebuggerShown();
    Show(debugger.get(), debugging);
    // The text is rebuilt at each Sync while the debugger is open, keeping its counts current.
    if (debugging && debuggerText) {
        std::string text = "MEDIATION DEBUGGER";
        for (const std::string& line : s->DebuggerLines()) text += "\n" + line;
        debuggerText->text = std::move(text);
    }
}

}  // namespace platform
