#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// A label of the user interface. A world-space label floats over its object's position in the scene
// as the main camera sees it (a counter over a level object) instead of taking a place in the layout.
class Text : public Behaviour {
    PLATFORM_REFLECT(Text, Behaviour)
public:
    std::string text;
    Color color = Color::white();
    int fontSize = 48;
    // A text of its own (not a button's label) sits on a dark rounded plate; false draws only the
    // outlined letters (titles over a panel or the scene).
    bool plate = true;
    // Floats over the object in the scene where the main camera sees it (see the class comment).
    bool worldSpace = false;
};

}  // namespace platform
