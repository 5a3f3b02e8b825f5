#pragma once
#include <string>

namespace platform {
class Button;
class Joystick;
}

namespace horde {

// The first active, interactable button of the live scene whose object is named `name`, or null: what a
// finger can tap by that name.
platform::Button* FindTappableButton(const std::string& name);
// The live scene's first active on-screen joystick, or null.
platform::Joystick* FindActiveJoystick();

}  // namespace horde
