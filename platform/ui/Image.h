#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// A coloured (optionally textured) rectangle of the user interface. With a `sprite` (a picture's
// resource name, "UI/Panel" for assets/UI/Panel.png) the picture is drawn tinted by `color`;
// without one, a plain rounded rectangle in `color`.
class Image : public Behaviour {
    PLATFORM_REFLECT(Image, Behaviour)
public:
    Color color = Color::white();
    std::string sprite;
    // A press on the image stops there: nothing drawn under it (a button, the joystick) receives it.
    bool raycastTarget = false;
    // Pixels of the picture at each edge kept at their size when the picture is stretched (a panel's
    // rounded corners and rim); 0 stretches the whole picture. Drawn at one reference pixel each.
    float sliceBorder = 0;
    // Fit the picture inside the rectangle keeping its proportions (icons).
    bool preserveAspect = false;

    // Refuses a sprite that names no picture.
    void CheckAsset(AssetCheck& check) const override;
};

}  // namespace platform
