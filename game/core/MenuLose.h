#pragma once
#include "game/core/AMenu.h"
#include "platform/ui/Button.h"

namespace Hollin {

// The lose screen: retry the level.
class MenuLose : public AMenu {
    PLATFORM_REFLECT(MenuLose, AMenu)
public:
    platform::Ref<platform::Button> bRetry;

    void Awake() override;
    void CheckAsset(platform::AssetCheck& check) const override { CheckWayOut(check, bRetry, "bRetry"); }
};

}  // namespace Hollin
