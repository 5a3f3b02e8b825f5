#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/ui/Button.h"

namespace Hollin {

// A screen that Game shows or hides as the state changes.
class AMenu : public HLBehaviour {
    PLATFORM_REFLECT(AMenu, HLBehaviour)
public:
    virtual void Display();
    virtual void Hide();

protected:
    // For CheckAsset: refuses a screen whose way out (`button`, the field `field`) is missing or sits on
    // an object that is inactive below the screen; nothing turns it on, so the player would be stuck.
    void CheckWayOut(platform::AssetCheck& check, const platform::Ref<platform::Button>& button, const char* field) const;
    // Leaves the screen: gives the advertising manager its interstitial chance, then sets the state.
    void LeaveTo(int state);
};

}  // namespace Hollin
