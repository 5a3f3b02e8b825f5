#pragma once
#include "game/core/AMenu.h"
#include "platform/ui/Button.h"

namespace Hollin {

// The home screen between levels: the play and settings buttons, and the bonus offer before a level.
class MenuHome : public AMenu {
    HL_REFLECT(MenuHome, AMenu)
public:
    platform::Ref<platform::Button> bPlay;
    platform::Ref<platform::Button> bSetting;

    void Awake() override;
    // Prepares the home screen for the level just built.
    void Init();

private:
    int _bonusAgainCounter = 0;
};

}  // namespace Hollin
