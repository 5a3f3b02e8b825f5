#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// A label of the user interface.
class Text : public Behaviour {
    HL_REFLECT(Text, Behaviour)
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 48;
};

}  // namespace platform
