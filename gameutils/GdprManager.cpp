#include "gameutils/GdprManager.h"

#include <utility>

#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/Log.h"

namespace Hollin::GameUtils {

HL_DEFINE_TYPE(GdprManager)
void GdprManager::Reflect(platform::TypeBuilder<GdprManager>& t) { t.Field("_isShow", &GdprManager::_isShow); }

void GdprManager::Show(std::function<void()> action) {
    _action = std::move(action);
    _isShow = true;
    HLDataManager* data = HLMANAGER ? HLMANAGER->dataManager.get() : nullptr;
    platform::Log::Info(std::string("[GDPR] consent requested (ads ") + (data && data->GetGdprAds() ? "on" : "off") +
                        ", analytics " + (data && data->GetGdprAnalytics() ? "on" : "off") + ")");
}

void GdprManager::Accept(bool ads, bool analytics) {
    if (!_isShow) return;
    if (HLDataManager* data = HLMANAGER ? HLMANAGER->dataManager.get() : nullptr) {
        data->SetGdprAds(ads);
        data->SetGdprAnalytics(analytics);
    }
    _isShow = false;
    auto action = std::exchange(_action, nullptr);
    if (action) action();
}

}  // namespace Hollin::GameUtils
