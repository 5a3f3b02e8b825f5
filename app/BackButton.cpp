#include "app/BackButton.h"

#include "gameutils/HLManager.h"
#include "gameutils/SettingManager.h"
#include "platform/device/MediationService.h"
#include "platform/scene/GameObject.h"

namespace horde {

bool Back() {
    if (auto* service = platform::MediationService::Current(); service && service->mediationDebuggerShown()) {
        service->HideMediationDebugger();
        return true;
    }
    Hollin::GameUtils::HLManager* manager = Hollin::GameUtils::HLManager::instance.get();
    Hollin::GameUtils::SettingManager* settings = manager ? manager->settingManager.get() : nullptr;
    if (!settings || !settings->gameObject()->activeSelf()) return false;
    // As the panel's close button does; the panel hides itself too if its button is not wired yet.
    if (settings->bClose && settings->bClose->CanBeClicked()) settings->bClose->Click();
    if (settings->gameObject()->activeSelf()) settings->gameObject()->SetActive(false);
    return true;
}

}  // namespace horde
