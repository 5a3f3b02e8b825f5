#pragma once
#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/render/Ray.h"
#include "platform/render/RenderSlot.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// A perspective view from the object's placement along its forward axis, covering the whole screen.
//
// Screen points are in pixels from the bottom-left corner with z the distance in front of the camera
// (along its forward axis, in world units); viewport points are the same in [0, 1] across the screen.
class Camera : public Behaviour {
    PLATFORM_REFLECT(Camera, Behaviour)
public:
    Camera() = default;
    Camera(const Camera& o) = default;  // a copy is registered once enabled
    ~Camera() override;

    float fieldOfView = 60;  // vertical, in degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    Color backgroundColor{0.19215687f, 0.3019608f, 0.4745098f, 0};
    // A sky behind everything: a gradient from `skyHorizonColor` at the horizon up to `skyZenithColor`
    // overhead. Below the horizon nothing is drawn, so what no ground covers shows `backgroundColor`
    // (which distant surfaces also fade into).
    bool sky = false;
    Color skyHorizonColor{0.78f, 0.87f, 0.95f, 1};
    Color skyZenithColor{0.30f, 0.55f, 0.90f, 1};

    // The first enabled camera (on an active object) tagged "MainCamera", in the order they were
    // enabled; null when there is none.
    static Camera* main();

    void OnEnable() override;
    void OnDisable() override;

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;  // width / height

    // For points behind the camera z is negative and x, y come out mirrored, as a projection does.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    // The world point at screen (x, y) and distance z in front of the camera.
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    // The ray from the near plane through the screen point (its z is ignored).
    Ray ScreenPointToRay(const Vector3& screen) const;
    Ray ViewportPointToRay(const Vector3& viewport) const;

    bool isRegistered() const { return slot_.registered(); }

private:
    friend class RenderWorld;
    RenderSlot slot_;
};

}  // namespace platform
