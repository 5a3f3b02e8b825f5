/*
 * Chooses a quality from the device's memory and applies it as a renderer level. Awake registers
 * the first instance, then detects and applies through InitSetting; Start wires the two debug
 * buttons. Detection and the quality button both write _currentQuality, and SetQualitySetting must
 * follow each write for the renderer to change.
 */
#include "game/core/ManagerQualitySetting.h"

#include "gameutils/AnalyticsManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/device/Device.h"
#include "platform/render/QualitySettings.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(ManagerQualitySetting)
void ManagerQualitySetting::Reflect(TypeBuilder<ManagerQualitySetting>& t) {
    t.Field("debug", &ManagerQualitySetting::debug)
        .Field("text", &ManagerQualitySetting::text)
        .Field("ChangeQualityButton", &ManagerQualitySetting::ChangeQualityButton)
        .Field("ResetFpsButton", &ManagerQualitySetting::ResetFpsButton)
        .Field("_currentQuality", &ManagerQualitySetting::_currentQuality)
        .Static("instance", &ManagerQualitySetting::instance)
        .Static("goodShaderLvl", &ManagerQualitySetting::goodShaderLvl);
}

void ManagerQualitySetting::Awake() {
    // The first live instance keeps the place; a later one still detects and applies the quality
    // but does not replace it.
    if (!instance) instance = this;
    HLBehaviour::Awake();
    InitSetting();
}

void ManagerQualitySetting::InitSetting() {
    // Detection comes first, because applying while the quality is still none would leave the
    // renderer's level as it was.
    AutoDectionQuality();
    SetQualitySetting();
}

void ManagerQualitySetting::AutoDectionQuality() {
    const Device& device = Device::Current();
    const int system = device.systemMemorySize(), graphics = device.graphicsMemorySize();
    // Whole megabytes, rounded down: 6000 and 3000 give 4500, which is Medium. Both limits are
    // exclusive, so a mean of exactly 5250 is still Medium and 2500 is Low.
    const int mean = (system + graphics) / 2;
    _currentQuality = mean > minHighValue ? Quality::High : mean > minMediumValue ? Quality::Medium : Quality::Low;
    if (device.graphicsShaderLevel() >= 45) goodShaderLvl = true;
    // The name is looked up by the enum's number, so EnumNames must list the names in the order of
    // the Quality values.
    Log::Info("[Quality] " + std::string(EnumNames<Quality>::names[static_cast<int>(_currentQuality)]) + " (memory " +
              std::to_string(system) + " + " + std::to_string(graphics) + " MB, shader level " +
              std::to_string(device.graphicsShaderLevel()) + ")");
}

void ManagerQualitySetting::SetQualitySetting() {
    // Renderer levels start at 0 while Low is 1, hence the shift by one.
    switch (_currentQuality) {
        case Quality::Low: QualitySettings::SetQualityLevel(0); break;
        case Quality::Medium: QualitySettings::SetQualityLevel(1); break;
        case Quality::High: QualitySettings::SetQualityLevel(2); break;
        case Quality::none: break;
    }
}

void ManagerQualitySetting::Start() {
    // Without debug the buttons get no listeners, and pressing them does nothing here.
    if (!debug) return;
    if (ChangeQualityButton)
        ChangeQualityButton->AddListener([this] {
            // Low goes to Medium, Medium to High, and anything else, High included, back to Low.
            _currentQuality = _currentQuality == Quality::Low ? Quality::Medium
                              : _currentQuality == Quality::Medium ? Quality::High
                                                                   : Quality::Low;
            SetQualitySetting();
        });
    if (ResetFpsButton)
        ResetFpsButton->AddListener([this] {
            GameUtils::HLManager* m = hlManager();
            if (m && m->analyticsManager) m->analyticsManager->ResetAllFps();
        });
}

}  // namespace Hollin
