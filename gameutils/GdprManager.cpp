/*
 * Runs a consent dialog on two working switches. Show presets them from the stored consents, the
 * buttons flip and recolour them, and Accept writes the answer to the data manager and then
 * continues with the caller's action. A flipped switch therefore changes no stored consent until
 * Accept runs.
 */
#include "gameutils/GdprManager.h"

#include <utility>

#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/SettingManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/ui/Image.h"

namespace Hollin::GameUtils {

using namespace platform;

PLATFORM_DEFINE_TYPE(GdprManager)
void GdprManager::Reflect(TypeBuilder<GdprManager>& t) {
    t.Field("panel", &GdprManager::panel)
        .Field("bAds", &GdprManager::bAds)
        .Field("bAnalytics", &GdprManager::bAnalytics)
        .Field("bAccept", &GdprManager::bAccept)
        .Field("_isShow", &GdprManager::_isShow)
        .Field("_ads", &GdprManager::_ads)
        .Field("_analytics", &GdprManager::_analytics);
}

namespace {
// Null while the manager slot or its data manager is empty; both callers check for that.
HLDataManager* Data() { return BaseManager::HLMANAGER ? BaseManager::HLMANAGER->dataManager.get() : nullptr; }
void TintSwitch(Button* b, bool on) {
    if (!b) return;
    if (auto* image = b->GetComponent<Image>()) image->color = on ? SettingManager::COLOR_ON : SettingManager::COLOR_OFF;
}
}  // namespace

void GdprManager::Awake() {
    BaseManager::Awake();
    if (panel) panel->SetActive(false);
    if (bAds) bAds->AddListener([this] {
        _ads = !_ads;
        Tint();
    });
    if (bAnalytics) bAnalytics->AddListener([this] {
        _analytics = !_analytics;
        Tint();
    });
    if (bAccept) bAccept->AddListener([this] { Accept(_ads, _analytics); });
}

void GdprManager::Tint() {
    TintSwitch(bAds.get(), _ads);
    TintSwitch(bAnalytics.get(), _analytics);
}

void GdprManager::Show(std::function<void()> action) {
    _action = std::move(action);
    _isShow = true;
    HLDataManager* data = Data();
    // With no data manager, both switches start on.
    _ads = !data || data->GetGdprAds();
    _analytics = !data || data->GetGdprAnalytics();
    Tint();
    if (panel) panel->SetActive(true);
}

void GdprManager::Accept(bool ads, bool analytics) {
    // Ignores an answer while the screen is not showing, so a second press of the button cannot
    // store or continue again.
    if (!_isShow) return;
    if (HLDataManager* data = Data()) {
        data->SetGdprAds(ads);
        data->SetGdprAnalytics(analytics);
    }
    _isShow = false;
    if (panel) panel->SetActive(false);
    // The action is moved out before it runs, so it may call Show again: the new action lands in
    // an empty member and does not replace the one still running.
    auto action = std::exchange(_action, nullptr);
    if (action) action();
}

}  // namespace Hollin::GameUtils
