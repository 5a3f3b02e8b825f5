#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// A coloured (optionally textured) rectangle of the user interface.
class Image : public Behaviour {
    HL_REFLECT(Image, Behaviour)
public:
    Color color = Color::white();
    std::string sprite;
    // A press on the image stops there: nothing drawn under it (a button, the joystick) receives it.
    bool raycastTarget = false;
};

}  // namespace platform
