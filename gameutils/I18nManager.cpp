/*
 * Chooses the game's language and steps through the list of those available. Start stores a choice
 * only if the player has none yet, and the other methods read or replace that stored value, so
 * this class keeps no current language of its own.
 */
#include "gameutils/I18nManager.h"

#include <algorithm>

#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/device/Device.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(I18nManager)
void I18nManager::Reflect(platform::TypeBuilder<I18nManager>& t) { t.Field("languages", &I18nManager::languages); }

namespace {
// Null until HLManager has registered itself and found its data manager; callers handle that case.
HLDataManager* Data() { return BaseManager::HLMANAGER ? BaseManager::HLMANAGER->dataManager.get() : nullptr; }
}  // namespace

void I18nManager::Start() {
    HLDataManager* data = Data();
    if (!data || data->HasLanguage()) return;
    const std::string device = platform::Device::Current().systemLanguage();
    // The match is exact, case included. With languages EN and FR, a device reporting DE gets EN.
    const bool known = std::find(languages.begin(), languages.end(), device) != languages.end();
    data->SetLanguage(known ? device : "EN");
}

std::string I18nManager::GetCurrentLanguage() const {
    HLDataManager* data = Data();
    return data ? data->GetLanguage() : "EN";
}

void I18nManager::NextLanguages() {
    HLDataManager* data = Data();
    if (!data || languages.empty()) return;
    auto it = std::find(languages.begin(), languages.end(), data->GetLanguage());
    // With two languages, index 1 gives (1 + 1) % 2 = 0, back to the first. A stored language that
    // is not in the list also leads to index 0.
    size_t next = it == languages.end() ? 0 : (static_cast<size_t>(it - languages.begin()) + 1) % languages.size();
    data->SetLanguage(languages[next]);
}

}  // namespace Hollin::GameUtils
