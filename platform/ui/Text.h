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
    // A text of its own (not a button's label) sits on a dark rounded plate; false draws only the
    // outlined letters (titles over a panel or the scene).
    bool plate = true;
};

}  // namespace platform
