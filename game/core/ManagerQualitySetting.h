#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Hollin {

// Picks the graphics quality once, when the game starts, from the machine's memory (the mean of its
// system and graphics memory) and applies it to the renderer's quality levels. With `debug` set, two
// buttons cycle the quality and reset the frame-rate statistics.
class ManagerQualitySetting : public HLBehaviour {
    PLATFORM_REFLECT(ManagerQualitySetting, HLBehaviour)
public:
    enum class Quality { none = 0, Low = 1, Medium = 2, High = 3 };

    static inline platform::Ref<ManagerQualitySetting> instance;
    static constexpr int minMediumValue = 2500;  // megabytes
    static constexpr int minHighValue = 5250;    // megabytes
    // The graphics device reaches shader level 45; false until detected, never cleared.
    static inline bool goodShaderLvl = false;

    bool debug = false;
    platform::Ref<platform::Text> text;
    platform::Ref<platform::Button> ChangeQualityButton;
    platform::Ref<platform::Button> ResetFpsButton;

    void Awake() override;
    void Start() override;

    Quality currentQuality() const { return _currentQuality; }
    void InitSetting();
    static bool CheckShader() { return goodShaderLvl; }
    void AutoDectionQuality();
    void SetQualitySetting();

private:
    Quality _currentQuality = Quality::none;
};

}  // namespace Hollin

template <>
struct platform::EnumNames<Hollin::ManagerQualitySetting::Quality> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"none", "Low", "Medium", "High"};
};
