#include "app/Touchables.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"

namespace horde {

// The scene keeps the lists of its buttons and joysticks: the bot and scripts ask every frame, and a
// walk over every behaviour of a big horde would cost more than the frame's interface.
platform::Button* FindTappableButton(const std::string& name) {
    for (platform::Behaviour* b : platform::Engine::ActiveScene().BehavioursOf({&platform::Button::StaticType()})) {
        auto* button = static_cast<platform::Button*>(b);
        if (button->name() == name && button->CanBeClicked()) return button;
    }
    return nullptr;
}

platform::Joystick* FindActiveJoystick() {
    for (platform::Behaviour* b : platform::Engine::ActiveScene().BehavioursOf({&platform::Joystick::StaticType()}))
        if (auto* j = static_cast<platform::Joystick*>(b); j->isActiveAndEnabled()) return j;
    return nullptr;
}

}  // namespace horde
