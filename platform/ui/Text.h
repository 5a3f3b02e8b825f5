#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// A label of the user interface. A world-space label floats over its object's position in the scene
// as the main camera sees it (a counter over a level object) instead of taking a place in the layout.
class Text : public Behaviour {
    HL_REFLECT(Text, Behaviour)
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 48;
    bool worldSpace = false;
};

}  // namespace platform
