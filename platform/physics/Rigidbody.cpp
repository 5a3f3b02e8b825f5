/*
 * Keeps a body's settings in plain fields and mirrors them into the physics world while the
 * component is registered with a PhysicsScene. OnEnable registers it, and OnDisable or the
 * destructor takes it out. Between those, World() is non-null and setters write to both the field
 * and the simulated body. Outside them, setters change the fields alone, and forces, queued moves
 * and sleep calls do nothing. Velocities are read live from the world, and poses too unless the
 * body is parked, when the transform answers.
 */
#include "platform/physics/Rigidbody.h"

#include <stdexcept>

#include "platform/physics/Collider.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/scene/GameObject.h"

namespace platform {

// Runs the stored settings through the static CheckBody, which needs no world or registered body,
// and turns its exception into an asset error. Description values not copied here keep their
// defaults.
void Rigidbody::CheckAsset(AssetCheck& check) const {
    physics::BodyDesc d;
    d.type = isKinematic_ ? physics::BodyType::Kinematic : physics::BodyType::Dynamic;
    d.mass = mass_;
    d.drag = drag_;
    d.angularDrag = angularDrag_;
    d.constraints = static_cast<uint32_t>(constraints_);
    try {
        physics::PhysicsWorld::CheckBody(d);
    } catch (const std::invalid_argument& e) {
        check.Error("", NotSimulated(e));
    }
}

PLATFORM_DEFINE_TYPE(Rigidbody)
void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    // These bind the members directly, not the setters, so a value written through reflection is
    // not passed to the world here.
    t.Field("mass", &Rigidbody::mass_)
        .Field("drag", &Rigidbody::drag_)
        .Field("angularDrag", &Rigidbody::angularDrag_)
        .Field("useGravity", &Rigidbody::useGravity_)
        .Field("isKinematic", &Rigidbody::isKinematic_)
        .Field("constraints", &Rigidbody::constraints_)
        .Field("interpolation", &Rigidbody::interpolation_)
        .Field("velocity", &Rigidbody::velocity_)
        .Field("angularVelocity", &Rigidbody::angularVelocity_);
}

// Velocities come from the getters, because the source's own fields may lag behind the simulation.
// The scene pointer, body handle and sync state keep their defaults, so the copy must register for
// itself.
Rigidbody::Rigidbody(const Rigidbody& o)
    : Behaviour(o),
      mass_(o.mass_),
      drag_(o.drag_),
      angularDrag_(o.angularDrag_),
      useGravity_(o.useGravity_),
      isKinematic_(o.isKinematic_),
      constraints_(o.constraints_),
      interpolation_(o.interpolation_),
      velocity_(o.velocity()),
      angularVelocity_(o.angularVelocity()) {}

Rigidbody::~Rigidbody() {
    // The scene must not keep a pointer to a destroyed component.
    if (scene_) scene_->Unregister(this);
}

void Rigidbody::OnEnable() { PhysicsScene::Instance().Register(this); }

void Rigidbody::OnDisable() {
    if (scene_) scene_->Unregister(this);
}

physics::PhysicsWorld* Rigidbody::World() const { return scene_ ? &scene_->world() : nullptr; }

void Rigidbody::SetMass(float value) {
    // The world goes first: it throws on a bad value, and the field then keeps the old one.
    // SetDrag, SetAngularDrag and SetConstraints use the same order.
    if (auto* w = World()) w->SetMass(body_, value);
    mass_ = value;
}

void Rigidbody::SetDrag(float value) {
    if (auto* w = World()) w->SetDrag(body_, value);
    drag_ = value;
}

void Rigidbody::SetAngularDrag(float value) {
    if (auto* w = World()) w->SetAngularDrag(body_, value);
    angularDrag_ = value;
}

void Rigidbody::SetUseGravity(bool value) {
    useGravity_ = value;
    if (auto* w = World()) w->SetUseGravity(body_, value);
}

void Rigidbody::SetIsKinematic(bool value) {
    if (isKinematic_ == value) return;
    isKinematic_ = value;
    if (auto* w = World()) {
        w->SetBodyType(body_, value ? physics::BodyType::Kinematic : physics::BodyType::Dynamic);
        // The scene has its own record of which bodies are dynamic, so it must change together
        // with the world's body type.
        scene_->SetDynamic(this, !value);
    }
}

void Rigidbody::SetConstraints(int value) {
    if (auto* w = World()) w->SetConstraints(body_, static_cast<uint32_t>(value));
    constraints_ = value;
}

void Rigidbody::SetInterpolation(RigidbodyInterpolation value) {
    interpolation_ = value;
    // The world knows only on or off, so Interpolate and Extrapolate have the same effect on it.
    if (auto* w = World()) w->SetInterpolate(body_, value != RigidbodyInterpolation::None);
}

Vector3 Rigidbody::velocity() const {
    if (auto* w = World()) return w->Velocity(body_);
    return velocity_;
}

void Rigidbody::SetVelocity(const Vector3& value) {
    velocity_ = value;
    if (auto* w = World()) w->SetVelocity(body_, value);
}

Vector3 Rigidbody::angularVelocity() const {
    if (auto* w = World()) return w->AngularVelocity(body_);
    return angularVelocity_;
}

void Rigidbody::SetAngularVelocity(const Vector3& value) {
    angularVelocity_ = value;
    if (auto* w = World()) w->SetAngularVelocity(body_, value);
}

Vector3 Rigidbody::position() const {
    // The world's pose of a parked body may be old, so the transform takes precedence. Without a
    // transform or a world the result is the zero vector.
    if (parked_ && scene_ && transform()) return transform()->position();
    if (auto* w = World()) return w->Position(body_);
    return transform() ? transform()->position() : Vector3();
}

Quaternion Rigidbody::rotation() const {
    if (parked_ && scene_ && transform()) return transform()->rotation();
    if (auto* w = World()) return w->Rotation(body_);
    return transform() ? transform()->rotation() : Quaternion();
}

void Rigidbody::SetPosition(const Vector3& value) {
    // SetPose takes a whole pose, so the current rotation is passed back in unchanged.
    if (auto* w = World()) w->SetPose(body_, value, w->Rotation(body_));
    if (transform()) transform()->SetPosition(value);
    // Taken after the transform has moved, so that the stamp describes the new placement.
    if (scene_) stamp_ = PhysicsScene::PlacementStamp(transform());  // the body is already there
}

void Rigidbody::SetRotation(const Quaternion& value) {
    if (auto* w = World()) w->SetPose(body_, w->Position(body_), value);
    if (transform()) transform()->SetRotation(value);
    if (scene_) stamp_ = PhysicsScene::PlacementStamp(transform());
}

// The transform is not touched here. The move waits for the next step, where a rotation move
// queued as well is applied with it. A kinematic body moved 0.1 units in a 0.02 s step pushes at 5
// units per second.
void Rigidbody::MovePosition(const Vector3& value) {
    if (auto* w = World()) w->MovePosition(body_, value);
}

void Rigidbody::MoveRotation(const Quaternion& value) {
    if (auto* w = World()) w->MoveRotation(body_, value);
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (parked_ && scene_) return position();  // no collider: the centre is the body's own origin
    if (auto* w = World()) return w->WorldCenterOfMass(body_);
    return position();
}

// A force given while unregistered is dropped, not saved for later. This holds for all the force
// and torque calls below.
void Rigidbody::AddForce(const Vector3& force, ForceMode mode) {
    if (auto* w = World()) w->AddForce(body_, force, mode, physics::Space::World);
}

void Rigidbody::AddRelativeForce(const Vector3& force, ForceMode mode) {
    if (auto* w = World()) w->AddForce(body_, force, mode, physics::Space::Local);
}

void Rigidbody::AddTorque(const Vector3& torque, ForceMode mode) {
    if (auto* w = World()) w->AddTorque(body_, torque, mode, physics::Space::World);
}

void Rigidbody::AddRelativeTorque(const Vector3& torque, ForceMode mode) {
    if (auto* w = World()) w->AddTorque(body_, torque, mode, physics::Space::Local);
}

void Rigidbody::AddForceAtPosition(const Vector3& force, const Vector3& position, ForceMode mode) {
    if (auto* w = World()) w->AddForceAtPosition(body_, force, position, mode);
}

void Rigidbody::AddExplosionForce(float explosionForce, const Vector3& explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    // With a radius of 10, a closest point 2.5 from the centre gets 75% of the strength.
    if (auto* w = World())
        w->AddExplosionForce(body_, explosionForce, explosionPosition, explosionRadius, upwardsModifier, mode);
}

bool Rigidbody::IsSleeping() const {
    auto* w = World();
    // A body outside the simulation counts as asleep, since nothing moves it.
    return w ? w->IsSleeping(body_) : true;
}

void Rigidbody::Sleep() {
    if (auto* w = World()) w->Sleep(body_);
}

void Rigidbody::WakeUp() {
    if (auto* w = World()) w->WakeUp(body_);
}

}  // namespace platform
