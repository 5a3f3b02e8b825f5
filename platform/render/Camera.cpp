/*
 * Converts points between world, viewport and screen space for a perspective view, and finds the
 * main camera. The screen methods only scale by the pixel size around their viewport counterparts,
 * so the projection itself lives in the viewport methods, which all take their extents from
 * UnitFrustum. Enabling a camera registers it with the render world; disabling or destroying it
 * unregisters it through the world recorded in its slot.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"

namespace platform {

PLATFORM_DEFINE_TYPE(Camera)
void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("sky", &Camera::sky)
        .Field("skyHorizonColor", &Camera::skyHorizonColor)
        .Field("skyZenithColor", &Camera::skyZenithColor);
}

namespace {
const char* const kMainCameraTag = "MainCamera";
}

Camera* Camera::main() {
    if (RenderWorld* w = RenderWorld::Find()) {
        for (Camera* c : w->cameras())
            if (c->CompareTag(kMainCameraTag)) return c;
        // With a render world present its list is final: the scene search below is not tried as a
        // second chance.
        return nullptr;
    }
    // No render world: look through the scene's behaviours (in the order they were added).
    if (!Engine::Current()) return nullptr;
    for (Behaviour* b : Engine::ActiveScene().behaviours())
        if (auto* c = dynamic_cast<Camera*>(b); c && c->isActiveAndEnabled() && c->CompareTag(kMainCameraTag)) return c;
    return nullptr;
}

Camera::~Camera() {
    // Goes by the slot, not RenderWorld::Find, so the camera leaves the very world that holds its
    // pointer.
    if (slot_.world) slot_.world->Unregister(this);
}

void Camera::OnEnable() {
    if (RenderWorld* w = RenderWorld::Find()) w->Register(this);
}

void Camera::OnDisable() {
    if (slot_.world) slot_.world->Unregister(this);
}

int Camera::pixelWidth() const { return Screen::width(); }
int Camera::pixelHeight() const { return Screen::height(); }
float Camera::aspect() const { return static_cast<float>(Screen::width()) / static_cast<float>(Screen::height()); }

namespace {
// Half the view's height and width at distance 1.
struct Frustum {
    float halfHeight, halfWidth;
};
Frustum UnitFrustum(const Camera& c) {
    // The field of view is the full vertical angle, hence the half: 60 degrees gives tan(30°),
    // about 0.577, and at an aspect of 2 a half width of about 1.155.
    float h = std::tan(0.5f * c.fieldOfView * Mathf::Deg2Rad);
    return {h, h * c.aspect()};
}
}  // namespace

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Transform* t = transform();
    // Undoes position and rotation only; the object's scale plays no part in the view.
    Vector3 local = Quaternion::Inverse(t->rotation()) * (world - t->position());
    Frustum f = UnitFrustum(*this);
    // A point in the camera's plane has no projection; keep the sign and avoid dividing by zero.
    float z = std::fabs(local.z) < 1e-7f ? std::copysign(1e-7f, local.z) : local.z;
    // With a 90 degree view and aspect 1, local (1, 0, 2) gives x = 0.5 + 0.5 * 1 / 2 = 0.75. The
    // z returned is the true depth, not the nudged divisor.
    return {0.5f + 0.5f * local.x / (z * f.halfWidth), 0.5f + 0.5f * local.y / (z * f.halfHeight), local.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    const Transform* t = transform();
    Frustum f = UnitFrustum(*this);
    // Inverse of the projection: x = 0.75 at depth 2 with half width 1 gives 0.5 * 1 * 2 = 1. At
    // depth 0 every x and y collapses onto the camera's position.
    Vector3 local{(viewport.x * 2 - 1) * f.halfWidth * viewport.z, (viewport.y * 2 - 1) * f.halfHeight * viewport.z,
                  viewport.z};
    return t->position() + t->rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    return ViewportToWorldPoint({screen.x / pixelWidth(), screen.y / pixelHeight(), screen.z});
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
    const Transform* t = transform();
    Frustum f = UnitFrustum(*this);
    // Left unnormalised with a local z of 1, so that scaling it by nearClipPlane reaches the near
    // plane even for points off the centre.
    Vector3 dir = t->rotation() * Vector3{(viewport.x * 2 - 1) * f.halfWidth, (viewport.y * 2 - 1) * f.halfHeight, 1};
    // The ray starts on the near plane, where the view begins.
    return Ray(t->position() + dir * nearClipPlane, dir);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
    return ViewportPointToRay({screen.x / pixelWidth(), screen.y / pixelHeight(), 0});
}

}  // namespace platform
