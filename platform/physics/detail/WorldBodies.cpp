/*
 * Carries out body, force, mesh and joint-frame requests on the Bullet objects held in WorldImpl's
 * records. A rigid body sits in its centre-of-mass frame, so pose writes multiply by comLocal and
 * reads go through BodyPose, which undoes it. While a body is out of the simulation, its pose
 * lives in the record instead. The velocity setters, the force calls and MoveKinematic use b.rigid
 * unchecked, so their callers must pass a body that has one.
 */
#include <algorithm>
#include <cmath>

#include "platform/physics/detail/WorldImpl.h"

// Bullet's side of the body, mesh and joint calls of PhysicsWorld, which checks their input first.
namespace platform::physics::detail {

void WorldImpl::SetGravity(const Vector3& g) {
    settings.gravity = g;
    // Must precede the loop, because UpdateGravity reads the gravity back from the world.
    world->setGravity(ToBt(g));
    // Bullet only updates awake bodies; sleeping ones must fall too once woken.
    for (uint32_t slot : movingBodies) UpdateGravity(bodies[slot]);
}

void WorldImpl::BuildMesh(MeshRec& m) {
    // Both lists are flat, three entries per triangle or vertex: 12 indices make 4 triangles.
    // Bullet keeps pointers into these vectors, so they must not be resized or freed while the
    // shape is in use.
    m.array = std::make_unique<btTriangleIndexVertexArray>(int(m.indices.size() / 3), m.indices.data(), int(3 * sizeof(int)),
                                                           int(m.vertices.size() / 3), m.vertices.data(),
                                                           int(3 * sizeof(btScalar)));
    m.bvh = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true, true);
}

void WorldImpl::Wake(BodyRec& b) {
    if (b.rigid && b.inWorld) b.rigid->activate(true);
}

// Bullet applies the factors to impulses, not to motion already present. A factor of (1, 0, 1)
// turns velocity (2, -3, 1) into (2, 0, 1).
void WorldImpl::DropFrozenVelocity(BodyRec& b) {
    if (b.rigid && b.inWorld) {
        // Frozen axes also lose the velocity they had.
        b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() * b.rigid->getLinearFactor());
        b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * b.rigid->getAngularFactor());
    }
}

void WorldImpl::PlaceBody(BodyRec& b) {
    if (b.rigid && b.inWorld) {
        // The target comes from the record, not from BodyPose, so the caller must have stored the
        // new pose there first.
        btTransform t = ToBt(b.position, b.rotation) * b.comLocal;
        b.rigid->setWorldTransform(t);
        b.rigid->setInterpolationWorldTransform(t);  // a teleport: no velocity from the jump
        b.rigid->activate(true);
        // Automatic bounds updates are off for inactive objects; refreshing here also lets queries
        // made before the next step find the body at its new place.
        world->updateSingleAabb(b.rigid.get());
        if (b.hasOwnObjects) PlaceOwnObjects(b);
    } else if (!b.rigid || b.desc.type == BodyType::Static) {
        // A static body may still own a rigid body from when it could move, hence the type test. A
        // moving body outside the world gets no placement here.
        PlaceOwnObjects(b);
    }
}

void WorldImpl::MoveKinematic(BodyRec& b, const Vector3& position, const Quaternion& rotation) {
    const btTransform pose = ToBt(position, rotation);
    // The interpolation transform is deliberately left behind: Bullet derives the pushing velocity
    // from the gap between the two.
    b.rigid->setWorldTransform(b.comIdentity ? pose : pose * b.comLocal);
    b.rigid->activate(true);
    if (b.hasOwnObjects) PlaceOwnObjects(b);
}

void WorldImpl::InterpolatedPose(const BodyRec& b, float t, Vector3& position, Quaternion& rotation) const {
    btTransform pose = BodyPose(b);
    // Without a usable previous pose, or at rest, the current pose is returned as it is. Testing
    // inWorld first keeps isActive() from running on a missing rigid body.
    if (!b.desc.interpolate || b.desc.type == BodyType::Static || !b.inWorld || !b.rigid->isActive()) {
        position = FromBt(pose.getOrigin());
        rotation = FromBt(pose.getRotation());
        return;
    }
    // prevPosition was recorded before the last step: going from x = 2 to x = 4, t = 0.25 gives
    // 2.5.
    position = Vector3::LerpUnclamped(b.prevPosition, FromBt(pose.getOrigin()), t);
    rotation = FromBt(ToBt(b.prevRotation).slerp(pose.getRotation(), t));
}

bool WorldImpl::StandsAt(const BodyRec& b, const Vector3& position, const Quaternion& rotation) const {
    const btTransform pose = BodyPose(b);
    const Vector3 at = FromBt(pose.getOrigin());
    // Float spacing grows with distance, so the tolerance does too: 0.00001 near the origin, 0.005
    // at coordinate 500.
    const float tolerance = 1e-5f * std::max({1.0f, std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
    // The absolute value of the dot product matters because q and -q are the same rotation.
    return std::fabs(position.x - at.x) <= tolerance && std::fabs(position.y - at.y) <= tolerance &&
           std::fabs(position.z - at.z) <= tolerance &&
           std::fabs(Quaternion::Dot(rotation, FromBt(pose.getRotation()))) > 1.0f - 1e-6f;
}

Vector3 WorldImpl::CenterOfMass(const BodyRec& b) const { return FromBt(BodyPose(b) * b.comLocal.getOrigin()); }

Vector3 WorldImpl::LinearVelocity(const BodyRec& b) const {
    return b.rigid && b.inWorld ? FromBt(b.rigid->getLinearVelocity()) : Vector3();
}

Vector3 WorldImpl::AngularVelocity(const BodyRec& b) const {
    return b.rigid && b.inWorld ? FromBt(b.rigid->getAngularVelocity()) : Vector3();
}

void WorldImpl::SetLinearVelocity(BodyRec& b, const Vector3& v) {
    // Masked by hand, since Bullet would accept a velocity along a frozen axis.
    b.rigid->setLinearVelocity(ToBt(v) * b.rigid->getLinearFactor());
    b.rigid->activate(true);
}

void WorldImpl::SetAngularVelocity(BodyRec& b, const Vector3& w) {
    b.rigid->setAngularVelocity(ToBt(w) * b.rigid->getAngularFactor());
    b.rigid->activate(true);
}

void WorldImpl::ApplyForce(BodyRec& b, const Vector3& force, ForceMode mode, Space space) {
    btRigidBody* rb = b.rigid.get();
    btVector3 f = ToBt(force);
    // Uses the body's own rotation, not Bullet's, which may include the rotation of a single
    // shape.
    if (space == Space::Local) f = quatRotate(BodyPose(b).getRotation(), f);
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(f); break;
        // Bullet divides by mass, so multiplying first cancels it: acceleration 3 on mass 2 is
        // force 6.
        case ForceMode::Acceleration: rb->applyCentralForce(f * b.desc.mass); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor()); break;
    }
    rb->activate(true);
}

void WorldImpl::ApplyTorque(uint32_t slot, const Vector3& torque, ForceMode mode, Space space) {
    BodyRec& b = bodies[slot];
    btRigidBody* rb = b.rigid.get();
    btVector3 t = ToBt(torque);
    if (space == Space::Local) t = quatRotate(BodyPose(b).getRotation(), t);
    switch (mode) {
        case ForceMode::Force: rb->applyTorque(t); break;
        case ForceMode::Acceleration:
            // Added up here and applied by Step as acceleration times dt, bypassing the inertia: 4
            // over 0.02 s adds 0.08 rad/s. Without Queue, Step would not visit this body.
            b.pendingAngularAccel += FromBt(t);
            Queue(slot);
            break;
        case ForceMode::Impulse: rb->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor()); break;
    }
    rb->activate(true);
}

void WorldImpl::ApplyForceAtPosition(BodyRec& b, const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    btRigidBody* rb = b.rigid.get();
    btVector3 f = ToBt(force), rel = ToBt(worldPoint) - rb->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: rb->applyForce(f, rel); break;
        case ForceMode::Acceleration: rb->applyForce(f * b.desc.mass, rel); break;
        case ForceMode::Impulse: rb->applyImpulse(f, rel); break;
        // The mass cancels for the linear part; the resulting spin still depends on the inertia
        // tensor.
        case ForceMode::VelocityChange: rb->applyImpulse(f * b.desc.mass, rel); break;
    }
    rb->activate(true);
}

bool WorldImpl::Sleeping(const BodyRec& b) const {
    return b.rigid && b.inWorld && b.rigid->getActivationState() == ISLAND_SLEEPING;
}

void WorldImpl::PutToSleep(BodyRec& b) {
    if (!b.rigid || !b.inWorld) return;
    // Cleared before sleeping so the body does not resume its old motion when woken.
    b.rigid->setLinearVelocity(btVector3(0, 0, 0));
    b.rigid->setAngularVelocity(btVector3(0, 0, 0));
    b.rigid->setActivationState(ISLAND_SLEEPING);
}

void WorldImpl::ShapeBounds(const ShapeRec& s, Vector3& min, Vector3& max) const {
    btVector3 lo, hi;
    s.bt->getAabb(ShapePose(bodies[s.body], s), lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
}

void WorldImpl::FrameJoint(JointRec& j, bool newBasis, bool newConnection) {
    btTransform poseA = BodyPose(bodies[j.desc.body.index]);
    // With no connected body, the identity makes the connected anchor a world-space point.
    btTransform poseB = btTransform::getIdentity();
    if (j.desc.connectedBody.valid()) poseB = BodyPose(bodies[j.desc.connectedBody.index]);
    if (newBasis) j.rotInA = JointBasis(j.desc.axis, j.desc.swingAxis);
    // Makes both joint frames line up at the current poses, so the present orientation is the
    // joint's zero angle. It reads rotInA, so the basis must be updated first.
    if (newConnection) j.rotInB = poseB.getRotation().inverse() * poseA.getRotation() * j.rotInA;
    // Expresses A's anchor in B's frame. Unrotated, with A at y = 2, anchor y = 1 and B at y = 5,
    // the result is y = -2.
    if (j.desc.autoConfigureConnectedAnchor) j.desc.connectedAnchor = FromBt(poseB.invXform(poseA * ToBt(j.desc.anchor)));
}

}  // namespace platform::physics::detail
