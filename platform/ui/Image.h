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
};

}  // namespace platform
