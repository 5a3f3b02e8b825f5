#pragma once
#include "platform/scene/Behaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace platform {

// What the mediation service puts on screen, drawn by the user interface: the full-screen
// advertisement with its countdown and close button, the banner strip, and the mediation debugger.
// Its objects are set in the scene; it keeps them in step with the service every frame (after the
// service has delivered its events), and passes the player's taps back to the service. Its object
// goes last in the scene so that what it shows is drawn over everything and takes the taps first.
class MediationScreen : public Behaviour {
    PLATFORM_REFLECT(MediationScreen, Behaviour)
public:
    Ref<GameObject> adScreen;      // the full-screen advertisement
    Ref<Text> adTitle;             // what kind of advertisement it is
    Ref<Button> adCreative;        // the advertisement itself; a tap is a click on it
    Ref<Text> tCountdown;          // seconds left
    Ref<Button> bCloseAd;          // closes the advertisement once the service allows it
    Ref<Button> banner;            // the banner strip; a tap is a click on it
    Ref<GameObject> debugger;      // the mediation debugger
    Ref<Text> debuggerText;        // its lines
    Ref<Button> bCloseDebugger;

    void Awake() override;
    void LateUpdate() override;

private:
    void Sync();
    bool listening_ = false;
};

}  // namespace platform
