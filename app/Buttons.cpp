/*
 * Scans the active scene's behaviours in order and returns the first Button with that exact name
 * which can be clicked now, else null.
 */
#include "app/Buttons.h"

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"

namespace horde {

platform::Button* FindTappableButton(const std::string& name) {
    for (platform::Behaviour* b : platform::Engine::ActiveScene().behaviours()) {
        auto* button = dynamic_cast<platform::Button*>(b);
        if (button && button->name() == name && button->CanBeClicked()) return button;
    }
    return nullptr;
}

}  // namespace horde
