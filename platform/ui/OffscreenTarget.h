#pragma once
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Behaviour.h"

namespace platform {

class GameObject;

// A figure the off-screen markers point at (see OffscreenMarkers): while this component is enabled and
// the figure is outside the main camera's view, a marker at the screen's edge shows where it is.
// Disabling it (a figure that is no threat yet) or destroying it (a figure that died) takes the
// marker away.
class OffscreenTarget : public Behaviour {
    PLATFORM_REFLECT(OffscreenTarget, Behaviour)
public:
    // A box stays upright at the edge; an arrow turns to point at the figure.
    enum class Shape : int32_t { Box = 0, Arrow = 1 };

    OffscreenTarget() = default;
    OffscreenTarget(const OffscreenTarget& o)
        : Behaviour(o), shape(o.shape), color(o.color), icon(o.icon), height(o.height) {}
    ~OffscreenTarget() override;

    Shape shape = Shape::Arrow;
    // The marker's tint.
    Color color = Color(1, 0.35f, 0.3f, 1);
    // A picture drawn upright inside the marker (a resource name, "UI/IconCop"); none when empty.
    std::string icon;
    // The point looked at: this far above the object's position, in world units (a figure's chest).
    float height = 1;

    void OnEnable() override;
    void OnDisable() override;

    // The point looked at, where the main camera sees it: x and y are fractions of the screen ((0, 0)
    // bottom-left, (1, 1) top-right), z the distance in front of the camera (negative behind it).
    // False when there is no main camera.
    bool ViewportPoint(Vector3& out) const;
    // Inside the screen and in front of the camera: no marker is needed.
    static bool InView(const Vector3& viewport);

    // The marker pointing at this figure now (set by the markers' layout), or null.
    GameObject* marker() const { return marker_.get(); }
    void SetMarker(GameObject* m) { marker_ = m; }

    // The enabled targets of every scene, in the order they were enabled.
    static const std::vector<OffscreenTarget*>& Enabled() { return enabled_; }

private:
    Ref<GameObject> marker_;
    static inline std::vector<OffscreenTarget*> enabled_;
};

}  // namespace platform

template <>
struct platform::EnumNames<platform::OffscreenTarget::Shape> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"Box", "Arrow"};
};
