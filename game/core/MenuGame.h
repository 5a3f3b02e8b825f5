#pragma once
#include "game/core/AMenu.h"
#include "platform/animation/Animator.h"
#include "platform/core/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Hollin {

// The in-game overlay: the back button, the counter of cops left and the counter of the horde.
class MenuGame : public AMenu {
    PLATFORM_REFLECT(MenuGame, AMenu)
public:
    platform::Ref<platform::Button> bBack;
    platform::Ref<platform::Text> copUI;
    // The counter's animator; its trigger "Kill" plays the hit animation.
    platform::Ref<platform::Animator> copUIAnimator;
    // The number of horde members (the horde container's children); it pops each time the horde grows.
    platform::Ref<platform::Text> hordeUI;

    void Awake() override;
    void Display() override;
    void LateUpdate() override;
    // Shows the number of cops left and plays the counter's hit animation.
    void SetCopUI(int quantity);
    // Shows the horde's size; `pop` plays the counter's short pop (a figure joined).
    void SetHordeUI(int quantity, bool pop);

private:
    void PopHorde();

    int _hordeShown = -1;  // the size on the counter; -1 until the first frame of a level's play
    int _hordeFontSize = 0;
    platform::Color _hordeColor;
};

}  // namespace Hollin
