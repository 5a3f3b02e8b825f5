#pragma once
#include "game/core/AMenu.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Hollin {

// The win screen: on to the next level.
class MenuWin : public AMenu {
    PLATFORM_REFLECT(MenuWin, AMenu)
public:
    platform::Ref<platform::Button> bNext;
    // Shows the number of the level just won ("LEVEL 3"); optional.
    platform::Ref<platform::Text> tLevel;

    void Awake() override;
    // Shows the screen with the level just won: the stored level has already moved on to the next.
    void Display() override;
    void CheckAsset(platform::AssetCheck& check) const override { CheckWayOut(check, bNext, "bNext"); }
};

}  // namespace Hollin
