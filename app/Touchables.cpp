/*
 * Finds touch widgets by walking the active scene's behaviours on each call; nothing is cached, so
 * the answer fits the scene of that moment.
 */
#include "app/Touchables.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"

namespace horde {

platform::Button* FindTappableButton(const std::string& name) {
    for (platform::Behaviour* b : platform::Engine::ActiveScene().behaviours()) {
        auto* button = dynamic_cast<platform::Button*>(b);
        // A button of that name that cannot be clicked is passed over, so a later one can still
        // match.
        if (button && button->name() == name && button->CanBeClicked()) return button;
    }
    return nullptr;
}

platform::Joystick* FindActiveJoystick() {
    for (platform::Behaviour* b : platform::Engine::ActiveScene().behaviours())
        if (auto* j = dynamic_cast<platform::Joystick*>(b); j && j->isActiveAndEnabled()) return j;
    return nullptr;
}

}  // namespace horde
