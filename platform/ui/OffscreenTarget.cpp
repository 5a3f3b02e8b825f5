/*
 * Keeps the shared list of enabled targets in step with each target's life, and projects the point
 * to look at through the main camera.
 */
#include "platform/ui/OffscreenTarget.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace platform {

// The list holds raw pointers, so a destroyed target must not stay in it.
OffscreenTarget::~OffscreenTarget() { std::erase(enabled_, this); }

void OffscreenTarget::OnEnable() {
    // Enabling twice still lists the target once.
    if (std::find(enabled_.begin(), enabled_.end(), this) == enabled_.end()) enabled_.push_back(this);
}

void OffscreenTarget::OnDisable() {
    std::erase(enabled_, this);
    marker_ = nullptr;
}

bool OffscreenTarget::ViewportPoint(Vector3& out) const {
    Camera* camera = Camera::main();
    if (!camera) return false;
    out = camera->WorldToViewportPoint(transform()->position() + Vector3::up() * height);
    return true;
}

bool OffscreenTarget::InView(const Vector3& v) { return v.z > 0 && v.x >= 0 && v.x <= 1 && v.y >= 0 && v.y <= 1; }

}  // namespace platform
