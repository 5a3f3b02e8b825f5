#pragma once
#include "platform/scene/Component.h"

namespace platform {

// Lays out the active children of its object that have a RectTransform side by side, in hierarchy
// order, each at its own size, `spacing` reference pixels apart, the row centred in the object's own
// rectangle (or the screen). A row wider than that rectangle shrinks as a whole to fit. The children's
// anchors and positions are not used; their own children are placed inside them as usual.
class HorizontalLayout : public Component {
    PLATFORM_REFLECT(HorizontalLayout, Component)
public:
    float spacing = 24;
};

}  // namespace platform
