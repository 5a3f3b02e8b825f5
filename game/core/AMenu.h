#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

// A screen that Game shows or hides as the state changes.
class AMenu : public HLBehaviour {
    HL_REFLECT(AMenu, HLBehaviour)
public:
    virtual void Display();
    virtual void Hide();

protected:
    // Leaves the screen: gives the advertising manager its interstitial chance, then sets the state.
    void LeaveTo(int state);
};

}  // namespace Hollin
