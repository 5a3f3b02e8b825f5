/*
 * Ties a collider's settings to the physics scene: enabling registers it, disabling or destroying
 * it unregisters it, and a changed setting has its shape rebuilt. scene_ is set only while
 * registered, and without it the setters just store their values.
 */
#include "platform/physics/Collider.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace platform {

PLATFORM_DEFINE_TYPE(Collider)
void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("isTrigger", &Collider::isTrigger_).Field("center", &Collider::center_);
}

Collider::~Collider() {
    if (scene_) scene_->Unregister(this);
}

std::string NotSimulated(const std::invalid_argument& e) {
    // "PhysicsWorld::AddShape: box size must be..." -> what is wrong, without the call.
    std::string what = e.what();
    const size_t colon = what.find(": ");
    // Skips the colon and the space: "AddShape: bad size" becomes "not simulated: bad size". A
    // message without ": " is kept whole.
    return "not simulated: " + (colon == std::string::npos ? what : what.substr(colon + 2));
}

bool WithinWorld(const Vector3& v) {
    constexpr float kMax = 10000;  // the asset reader's bound on positions (AssetReader::kMaxCoordinate)
    // Exactly 10000 is still inside; a NaN coordinate fails its comparison and counts as outside.
    return std::fabs(v.x) <= kMax && std::fabs(v.y) <= kMax && std::fabs(v.z) <= kMax;
}

void Collider::CheckAsset(AssetCheck& check) const {
    if (!WithinWorld(center_)) check.Error(".center", "beyond +-10000 along an axis");
    const Vector3 s = transform()->lossyScale();
    if (std::fabs(s.x) < 1e-6f || std::fabs(s.y) < 1e-6f || std::fabs(s.z) < 1e-6f)
        check.Error("", "the object is scaled to (" + std::to_string(s.x) + ", " + std::to_string(s.y) + ", " +
                            std::to_string(s.z) + "): a collider needs a size along every axis");
    // What the physics world would refuse when the collider is simulated.
    physics::ShapeDesc d;
    FillShape(d);
    try {
        physics::PhysicsWorld::CheckShape(d);
    } catch (const std::invalid_argument& e) {
        check.Error("", NotSimulated(e));
    }
}

void Collider::OnEnable() { PhysicsScene::Instance().Register(this); }

void Collider::OnDisable() {
    if (scene_) scene_->Unregister(this);
}

void Collider::Changed() {
    if (scene_) scene_->Refresh(this);
}

void Collider::SetIsTrigger(bool value) {
    if (isTrigger_ == value) return;
    isTrigger_ = value;
    Changed();
}

void Collider::SetCenter(const Vector3& value) {
    if (center_ == value) return;
    center_ = value;
    Changed();
}

void Collider::GetBounds(Vector3& min, Vector3& max) const {
    // Registration alone is not enough: a mesh without triangles or a shape the world refused
    // leaves shape_ invalid, and the bounds shrink to the single point below.
    if (scene_ && scene_->world().IsValid(shape_)) {
        scene_->world().ShapeBounds(shape_, min, max);
        return;
    }
    min = max = transform() ? transform()->TransformPoint(center_) : center_;
}

bool Collider::IsStaticGeometry() const {
    if (isTrigger_ || !isActiveAndEnabled()) return false;
    // A collider that never joins a body stays static even below a Rigidbody, so the parents need
    // no look.
    if (!JoinsRigidbody()) return true;
    for (const Transform* t = transform(); t; t = t->parent()) {
        const Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>();
        // A disabled or inactive Rigidbody does not claim the collider; the walk goes on to the
        // parents above it.
        if (rb && rb->isActiveAndEnabled()) return false;
    }
    return true;
}

}  // namespace platform
