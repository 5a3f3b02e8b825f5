/*
 * Keeps an obstacle's size settings valid and ties its lifetime to the navigation system. Enabling
 * registers it; disabling or destruction removes it through system_, which the system itself sets
 * and clears.
 */
#include "platform/navigation/NavMeshObstacle.h"

#include "platform/core/ReflectionCodecs.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "platform/navigation/NavigationSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace platform {

PLATFORM_DEFINE_TYPE(NavMeshObstacle)

void NavMeshObstacle::Reflect(TypeBuilder<NavMeshObstacle>& t) {
    t.Field("radius", &NavMeshObstacle::radius_).Field("height", &NavMeshObstacle::height_);
}

namespace {

void Require(const NavMeshObstacle& o, const char* field, float value) {
    // NaN and infinity are rejected along with zero and negatives.
    if (std::isfinite(value) && value > 0) return;
    const std::string owner = o.gameObject() ? "'" + o.transform()->GetPath() + "'" : std::string("no object");
    throw std::invalid_argument("NavMeshObstacle on " + owner + ": " + field + " " + std::to_string(value) +
                                " must be > 0");
}

}  // namespace

// system_ and id_ stay at their defaults; copied, they would let the copy's destructor remove the
// original's crowd entry.
NavMeshObstacle::NavMeshObstacle(const NavMeshObstacle& o) : Behaviour(o), radius_(o.radius_), height_(o.height_) {}

NavMeshObstacle::~NavMeshObstacle() {
    if (system_) system_->Forget(this);
}

void NavMeshObstacle::SetRadius(float value) {
    Require(*this, "radius", value);
    radius_ = value;
}

void NavMeshObstacle::SetHeight(float value) {
    Require(*this, "height", value);
    height_ = value;
}

// Reflected fields bind directly to the members, bypassing the setters, so the limits are tested
// again.
void NavMeshObstacle::CheckAsset(AssetCheck& check) const {
    if (!std::isfinite(radius_) || radius_ <= 0) check.Error(".radius", "must be > 0");
    if (!std::isfinite(height_) || height_ <= 0) check.Error(".height", "must be > 0");
}

float NavMeshObstacle::worldRadius() const {
    const Vector3 s = transform()->lossyScale();
    // The wider horizontal axis wins, mirrored or not: radius 0.35 at scale (1, 2, -3) gives 1.05.
    return radius_ * std::max(std::fabs(s.x), std::fabs(s.z));
}

float NavMeshObstacle::worldHeight() const { return height_ * std::fabs(transform()->lossyScale().y); }

void NavMeshObstacle::OnEnable() { NavigationSystem::Instance().Register(this); }

void NavMeshObstacle::OnDisable() {
    // Null once the system is destroyed, so late disabling does nothing.
    if (system_) system_->Unregister(this);
}

}  // namespace platform
