#pragma once
#include "platform/render/Vector2.h"
#include "platform/scene/Component.h"

namespace platform {

// Where a user-interface object sits on screen. Units are screen pixels of the reference screen
// (Screen's default size); the window scales them to the real screen. The rectangle's anchor is the
// point (fractions of the screen, (0, 0) bottom-left, (1, 1) top-right) that `anchoredPosition`
// is measured from; `pivot` is the point of the rectangle itself (fractions of its size) placed there.
// Objects without one are laid out automatically (buttons stacked at the bottom centre, texts at the top).
class RectTransform : public Component {
    PLATFORM_REFLECT(RectTransform, Component)
public:
    Vector2 anchor{0.5f, 0.5f};
    Vector2 anchoredPosition;          // reference pixels from the anchor, y up
    Vector2 sizeDelta{300, 100};       // width and height in reference pixels
    Vector2 pivot{0.5f, 0.5f};
    // Covers the whole rectangle it is placed in (a full-screen backdrop, whatever the screen's shape);
    // anchor, position, size and pivot are then unused. Its children are laid out in that rectangle.
    bool stretch = false;

    // The rectangle on a screen of `width` x `height` pixels, y down from the top-left (as drawn),
    // scaled by `scale` (real pixels per reference pixel).
    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;
    };
    Rect ScreenRect(float width, float height, float scale) const;
    // The same inside `parent` (y down): anchors are fractions of the parent's rectangle. A
    // RectTransform under another one is laid out in its parent's rectangle, else in the screen's.
    Rect RectIn(const Rect& parent, float scale) const;
    // Real pixels per reference pixel on a window of `width` x `height`: the reference screen fitted inside.
    static float ReferenceScale(float width, float height);
};

}  // namespace platform
