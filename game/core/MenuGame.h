#pragma once
#include "game/core/AMenu.h"
#include "platform/animation/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Hollin {

// The in-game overlay: the back button and the counter of cops left.
class MenuGame : public AMenu {
    PLATFORM_REFLECT(MenuGame, AMenu)
public:
    platform::Ref<platform::Button> bBack;
    platform::Ref<platform::Text> copUI;
    // The counter's animator; its trigger "Kill" plays the hit animation.
    platform::Ref<platform::Animator> copUIAnimator;

    void Awake() override;
    // Shows the number of cops left and plays the counter's hit animation.
    void SetCopUI(int quantity);
};

}  // namespace Hollin
