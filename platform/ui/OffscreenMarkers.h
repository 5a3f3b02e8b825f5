#pragma once
#include <string>
#include <vector>

#include "platform/render/Vector2.h"
#include "platform/scene/Behaviour.h"
#include "platform/ui/RectTransform.h"

namespace platform {

class GameObject;
class OffscreenTarget;
class Transform;

// Markers at the screen's edge pointing at the enabled OffscreenTargets the main camera does not see.
//
// Each marker is an ordinary widget under this object: a child "Marker<N>" with a RectTransform and an
// Image (the target's tint on `boxSprite` or `arrowSprite`; an arrow turns, through the object's
// rotation about z, toward its figure), and, when the target names an icon, a child "iIcon" drawn
// upright inside it. A marker sits where the line from the screen's centre to its figure leaves the
// safe area (the screen less `margin` on every side) and is pushed off the rectangles of `keepOut`
// (the HUD's buttons and counters) and, where there is room, off the markers placed before it,
// staying inside the safe area. A figure in view has none. Markers
// are kept between frames and reused while this object is on, and removed when it goes off (put it
// under the in-game screen and they exist only during play).
class OffscreenMarkers : public Behaviour {
    PLATFORM_REFLECT(OffscreenMarkers, Behaviour)
public:
    OffscreenMarkers() = default;
    OffscreenMarkers(const OffscreenMarkers& o)
        : Behaviour(o), boxSprite(o.boxSprite), arrowSprite(o.arrowSprite), size(o.size), margin(o.margin), keepOut(o.keepOut) {}

    std::string boxSprite;
    std::string arrowSprite;
    // A marker's size and the safe area's inset from each edge, in reference pixels.
    Vector2 size{84, 84};
    float margin = 16;
    // Objects with a RectTransform whose rectangles markers never cover (inactive ones are ignored).
    std::vector<Ref<Transform>> keepOut;

    void LateUpdate() override;
    void OnDisable() override;

    // The markers showing now, one per target outside the view.
    int shownCount() const;

    // Where a marker of `half` half-size (window pixels, y down) centres for a figure seen at `viewport`
    // (see OffscreenTarget::ViewportPoint) on a window of `width` x `height` with the `safe` area; its
    // centre stays out of `blocks` (keep-out rectangles already grown by `half`).
    static Vector2 EdgePoint(const Vector3& viewport, float width, float height, const RectTransform::Rect& safe,
                             Vector2 half, const std::vector<RectTransform::Rect>& blocks);

private:
    GameObject* Marker(size_t index);
    void Show(GameObject& marker, const OffscreenTarget& target, Vector2 centre, float angle, float scale);
    // The window rectangle of an object laid out by RectTransforms (its own and its ancestors').
    static bool LaidOutRect(const Transform& t, float width, float height, float scale, RectTransform::Rect& out);

    std::vector<Ref<GameObject>> markers_;
    std::vector<RectTransform::Rect> avoid_;  // this frame's keep-out rectangles (grown), reused
};

}  // namespace platform
