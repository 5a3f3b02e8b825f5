#pragma once
#include "game/core/AMenu.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Hollin {

class Bonuses;

// The home screen between levels: the play and settings buttons, and before each level either the
// bonus offer or a start with the last level's bonuses.
class MenuHome : public AMenu {
    PLATFORM_REFLECT(MenuHome, AMenu)
public:
    platform::Ref<platform::Button> bPlay;
    platform::Ref<platform::Button> bSetting;
    platform::Ref<Bonuses> bonuses;
    // Shows the number of the level about to be played ("LEVEL 3"); optional.
    platform::Ref<platform::Text> tLevel;

    void Awake() override;
    void LateUpdate() override;
    // Prepares the home screen for the level just built: offer bonuses, or grant the last ones again
    // and start at once (the first level only shows the play button).
    void Init();

    int bonusAgainCounter() const { return _bonusAgainCounter; }

private:
    int _bonusAgainCounter = 0;
};

}  // namespace Hollin
