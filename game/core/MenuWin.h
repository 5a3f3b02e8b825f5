#pragma once
#include "game/core/AMenu.h"
#include "platform/ui/Button.h"

namespace Hollin {

// The win screen: on to the next level.
class MenuWin : public AMenu {
    HL_REFLECT(MenuWin, AMenu)
public:
    platform::Ref<platform::Button> bNext;

    void Awake() override;
    void CheckAsset(platform::AssetCheck& check) const override { CheckWayOut(check, bNext, "bNext"); }
};

}  // namespace Hollin
