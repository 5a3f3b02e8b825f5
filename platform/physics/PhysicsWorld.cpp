#include "platform/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "platform/physics/detail/WorldImpl.h"

namespace platform::physics {

using namespace detail;

namespace {

std::string Str(const Vector3& v) {
    std::ostringstream o;
    o << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return o.str();
}

bool Finite(float f) { return std::isfinite(f); }
bool Finite(const Vector3& v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

void CheckVector(const char* where, const char* what, const Vector3& v) {
    if (!Finite(v)) Fail(where, std::string(what) + " must be finite, got " + Str(v));
}

Quaternion CheckRotation(const char* where, const char* what, const Quaternion& q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!Finite(n) || n < 1e-12f) Fail(where, std::string(what) + " must be a finite, non-zero quaternion");
    float inv = 1.0f / std::sqrt(n);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

void CheckLayer(const char* where, int layer) {
    if (layer < 0 || layer >= kLayerCount) Fail(where, "layer " + std::to_string(layer) + " is outside 0..31");
}

void CheckNonNegative(const char* where, const char* what, float v) {
    if (!Finite(v) || v < 0) Fail(where, std::string(what) + " must be finite and >= 0, got " + std::to_string(v));
}

constexpr float kMaxRayLength = 1.0e4f;

}  // namespace

PhysicsWorld::PhysicsWorld(const WorldSettings& settings) {
    CheckVector("PhysicsWorld", "gravity", settings.gravity);
    CheckNonNegative("PhysicsWorld", "contactOffset", settings.contactOffset);
    if (settings.solverIterations < 1) Fail("PhysicsWorld", "solverIterations must be >= 1");
    impl_ = std::make_unique<WorldImpl>(settings);
}

PhysicsWorld::~PhysicsWorld() = default;

// ---------------------------------------------------------------- world

void PhysicsWorld::SetGravity(const Vector3& g) {
    CheckVector("SetGravity", "gravity", g);
    impl_->settings.gravity = g;
    impl_->world->setGravity(ToBt(g));
    // Bullet only updates awake bodies; sleeping ones must fall too once woken.
    for (uint32_t slot : impl_->movingBodies) impl_->UpdateGravity(impl_->bodies[slot]);
}

Vector3 PhysicsWorld::Gravity() const { return impl_->settings.gravity; }

void PhysicsWorld::SetLayerCollision(int a, int b, bool collide) {
    CheckLayer("SetLayerCollision", a);
    CheckLayer("SetLayerCollision", b);
    uint32_t* m = impl_->layerMatrix;
    uint32_t before = m[a];
    if (collide) {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    } else {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    }
    if (m[a] != before) impl_->filtersDirty = true;
}

bool PhysicsWorld::GetLayerCollision(int a, int b) const {
    CheckLayer("GetLayerCollision", a);
    CheckLayer("GetLayerCollision", b);
    return impl_->layerMatrix[a] & (1u << b);
}

uint32_t PhysicsWorld::LayerCollisionMask(int layer) const {
    CheckLayer("LayerCollisionMask", layer);
    return impl_->layerMatrix[layer];
}

void PhysicsWorld::Step(float dt) {
    if (!Finite(dt) || dt <= 0) Fail("Step", "dt must be finite and > 0, got " + std::to_string(dt));
    impl_->Step(dt);
}

uint64_t PhysicsWorld::StepCount() const { return impl_->steps; }

// ---------------------------------------------------------------- meshes

MeshId PhysicsWorld::CreateMesh(const std::vector<Vector3>& vertices, const std::vector<int>& indices) {
    const char* where = "CreateMesh";
    if (indices.empty() || indices.size() % 3 != 0)
        Fail(where, "index count must be a positive multiple of 3, got " + std::to_string(indices.size()));
    for (size_t i = 0; i < vertices.size(); ++i)
        if (!Finite(vertices[i])) Fail(where, "vertex " + std::to_string(i) + " is not finite: " + Str(vertices[i]));
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || size_t(indices[i]) >= vertices.size())
            Fail(where, "index " + std::to_string(i) + " is " + std::to_string(indices[i]) + ", outside 0.." +
                            std::to_string(int(vertices.size()) - 1));
    const uint32_t slot = impl_->meshes.Acquire();
    MeshRec& m = impl_->meshes[slot];
    for (const Vector3& v : vertices) m.vertices.insert(m.vertices.end(), {v.x, v.y, v.z});
    m.indices = indices;
    m.array = std::make_unique<btTriangleIndexVertexArray>(int(indices.size() / 3), m.indices.data(), int(3 * sizeof(int)),
                                                           int(vertices.size()), m.vertices.data(),
                                                           int(3 * sizeof(btScalar)));
    m.bvh = std::make_unique<btBvhTriangleMeshShape>(m.array.get(), true, true);
    return {slot, m.generation};
}

void PhysicsWorld::DestroyMesh(MeshId id) {
    if (!impl_->meshes.Live(id)) Fail("DestroyMesh", "invalid or destroyed mesh handle");
    MeshRec& m = impl_->meshes[id.index];
    if (m.users > 0) Fail("DestroyMesh", "mesh is still used by " + std::to_string(m.users) + " shape(s)");
    m.bvh.reset();
    m.array.reset();
    m.vertices.clear();
    m.indices.clear();
    impl_->meshes.Release(id.index);
}

bool PhysicsWorld::IsValid(MeshId id) const { return impl_->meshes.Live(id); }

// ---------------------------------------------------------------- bodies

namespace {

void CheckBodyDesc(const char* where, const BodyDesc& d) {
    CheckVector(where, "position", d.position);
    CheckRotation(where, "rotation", d.rotation);
    if (d.type == BodyType::Dynamic && (!Finite(d.mass) || d.mass <= 0))
        Fail(where, "a dynamic body's mass must be finite and > 0, got " + std::to_string(d.mass));
    CheckNonNegative(where, "drag", d.drag);
    CheckNonNegative(where, "angularDrag", d.angularDrag);
    if (d.constraints & ~uint32_t(kFreezeAll))
        Fail(where, "constraints has unknown bits " + std::to_string(d.constraints & ~uint32_t(kFreezeAll)));
}

}  // namespace

BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    CheckBodyDesc("CreateBody", desc);
    const uint32_t slot = impl_->bodies.Acquire();
    BodyRec& b = impl_->bodies[slot];
    b.desc = desc;
    b.desc.rotation = CheckRotation("CreateBody", "rotation", desc.rotation);
    b.position = desc.position;
    b.rotation = b.desc.rotation;
    b.prevPosition = b.position;
    b.prevRotation = b.rotation;
    b.dirty = false;
    impl_->MarkDirty(slot);
    if (b.desc.interpolate) ++impl_->interpolating;
    return {slot, b.generation};
}

void PhysicsWorld::DestroyBody(BodyId id) {
    BodyRec& b = impl_->Body(id, "DestroyBody");
    while (!b.joints.empty()) {
        uint32_t j = b.joints.back();
        DestroyJoint({j, impl_->joints[j].generation});
    }
    impl_->RemoveFromWorld(b);
    for (uint32_t s : b.shapes) {
        ShapeRec& sh = impl_->shapes[s];
        if (sh.desc.type == ShapeType::Mesh) --impl_->meshes[sh.desc.mesh.index].users;
        if (sh.shape) impl_->retired.push_back(std::move(sh.shape));
        sh.object.reset();
        impl_->shapes.Release(s);
    }
    b.shapes.clear();
    detail::ListRemove(impl_->movingBodies, b.movingAt,
                       [&](uint32_t other) -> int32_t& { return impl_->bodies[other].movingAt; });
    auto& carried = impl_->ownObjectBodies;
    carried.erase(std::remove(carried.begin(), carried.end(), id.index), carried.end());
    if (b.desc.interpolate) --impl_->interpolating;
    b.dirty = false;
    b.rigid.reset();
    if (b.compound) impl_->retiredCompounds.push_back(std::move(b.compound));
    b.empty.reset();
    impl_->bodies.Release(id.index);
}

bool PhysicsWorld::IsValid(BodyId id) const { return impl_->bodies.Live(id); }

const BodyDesc& PhysicsWorld::GetBodyDesc(BodyId id) const { return impl_->Body(id, "GetBodyDesc").desc; }

void PhysicsWorld::SetBodyType(BodyId id, BodyType type) {
    BodyRec& b = impl_->Body(id, "SetBodyType");
    if (b.desc.type == type) return;
    if (type != BodyType::Static)
        for (uint32_t s : b.shapes)
            if (impl_->shapes[s].desc.type == ShapeType::Mesh)
                Fail("SetBodyType", "a body with a mesh shape must stay static");
    if (type == BodyType::Dynamic && (!Finite(b.desc.mass) || b.desc.mass <= 0)) b.desc.mass = 1.0f;
    b.desc.type = type;
    impl_->MarkDirty(id.index);
}

void PhysicsWorld::SetMass(BodyId id, float mass) {
    BodyRec& b = impl_->Body(id, "SetMass");
    if (!Finite(mass) || mass <= 0) Fail("SetMass", "mass must be finite and > 0, got " + std::to_string(mass));
    b.desc.mass = mass;
    impl_->MarkDirty(id.index);
}

void PhysicsWorld::SetDrag(BodyId id, float drag) {
    BodyRec& b = impl_->Body(id, "SetDrag");
    CheckNonNegative("SetDrag", "drag", drag);
    b.desc.drag = drag;
    impl_->UpdateDamping(b);
}

void PhysicsWorld::SetAngularDrag(BodyId id, float angularDrag) {
    BodyRec& b = impl_->Body(id, "SetAngularDrag");
    CheckNonNegative("SetAngularDrag", "angularDrag", angularDrag);
    b.desc.angularDrag = angularDrag;
    impl_->UpdateDamping(b);
}

void PhysicsWorld::SetUseGravity(BodyId id, bool useGravity) {
    BodyRec& b = impl_->Body(id, "SetUseGravity");
    b.desc.useGravity = useGravity;
    if (b.inWorld) {
        impl_->UpdateGravity(b);
        if (b.rigid) b.rigid->activate(true);
    }
}

void PhysicsWorld::SetConstraints(BodyId id, uint32_t constraints) {
    BodyRec& b = impl_->Body(id, "SetConstraints");
    if (constraints & ~uint32_t(kFreezeAll))
        Fail("SetConstraints", "unknown bits " + std::to_string(constraints & ~uint32_t(kFreezeAll)));
    b.desc.constraints = constraints;
    impl_->UpdateFactors(b);
    if (b.rigid && b.inWorld) {
        // Frozen axes also lose the velocity they had.
        b.rigid->setLinearVelocity(b.rigid->getLinearVelocity() * b.rigid->getLinearFactor());
        b.rigid->setAngularVelocity(b.rigid->getAngularVelocity() * b.rigid->getAngularFactor());
    }
}

void PhysicsWorld::SetInterpolate(BodyId id, bool interpolate) {
    BodyRec& b = impl_->Body(id, "SetInterpolate");
    if (b.desc.interpolate == interpolate) return;
    impl_->interpolating += interpolate ? 1 : -1;
    b.desc.interpolate = interpolate;
}

void PhysicsWorld::SetBodyUserData(BodyId id, uint64_t userData) { impl_->Body(id, "SetBodyUserData").desc.userData = userData; }

Vector3 PhysicsWorld::Position(BodyId id) const {
    return FromBt(impl_->BodyPose(impl_->Body(id, "Position")).getOrigin());
}

Quaternion PhysicsWorld::Rotation(BodyId id) const {
    return FromBt(impl_->BodyPose(impl_->Body(id, "Rotation")).getRotation());
}

void PhysicsWorld::SetPose(BodyId id, const Vector3& position, const Quaternion& rotation) {
    const char* where = "SetPose";
    BodyRec& b = impl_->Body(id, where);
    CheckVector(where, "position", position);
    Quaternion r = CheckRotation(where, "rotation", rotation);
    b.position = position;
    b.rotation = r;
    b.prevPosition = position;
    b.prevRotation = r;
    b.hasMovePosition = b.hasMoveRotation = false;
    if (b.rigid && b.inWorld) {
        btTransform t = ToBt(position, r) * b.comLocal;
        b.rigid->setWorldTransform(t);
        b.rigid->setInterpolationWorldTransform(t);  // a teleport: no velocity from the jump
        b.rigid->activate(true);
        impl_->world->updateSingleAabb(b.rigid.get());
        if (b.hasOwnObjects) impl_->PlaceOwnObjects(b);
    } else if (!b.rigid || b.desc.type == BodyType::Static) {
        impl_->PlaceOwnObjects(b);
    }
    for (uint32_t j : b.joints) {
        // Joints fixed to a static body follow it.
        JointRec& jr = impl_->joints[j];
        if (b.desc.type == BodyType::Static && jr.desc.connectedBody == id) impl_->RebuildJoint(j);
    }
}

void PhysicsWorld::MovePosition(BodyId id, const Vector3& position) {
    BodyRec& b = impl_->Body(id, "MovePosition");
    CheckVector("MovePosition", "position", position);
    if (b.desc.type == BodyType::Static) {
        SetPose(id, position, b.rotation);
        return;
    }
    b.hasMovePosition = true;
    b.movePosition = position;
    impl_->Queue(id.index);
}

void PhysicsWorld::MoveRotation(BodyId id, const Quaternion& rotation) {
    BodyRec& b = impl_->Body(id, "MoveRotation");
    Quaternion r = CheckRotation("MoveRotation", "rotation", rotation);
    if (b.desc.type == BodyType::Static) {
        SetPose(id, b.position, r);
        return;
    }
    b.hasMoveRotation = true;
    b.moveRotation = r;
    impl_->Queue(id.index);
}

bool PhysicsWorld::HasPendingMove(BodyId id) const {
    const BodyRec& b = impl_->Body(id, "HasPendingMove");
    return b.hasMovePosition || b.hasMoveRotation;
}

void PhysicsWorld::MovePose(BodyId id, const Vector3& position, const Quaternion& rotation) {
    BodyRec& b = impl_->Body(id, "MovePose");
    CheckVector("MovePose", "position", position);
    Quaternion r = CheckRotation("MovePose", "rotation", rotation);
    if (b.desc.type == BodyType::Static) {
        SetPose(id, position, r);
        return;
    }
    b.hasMovePosition = b.hasMoveRotation = true;
    b.movePosition = position;
    b.moveRotation = r;
    impl_->Queue(id.index);
}

void PhysicsWorld::FollowPose(BodyId id, const Vector3& position, const Quaternion& rotation, bool move) {
    const char* where = "FollowPose";
    BodyRec& b = impl_->Body(id, where);
    if (b.hasMovePosition || b.hasMoveRotation) {
        const btTransform pose = impl_->BodyPose(b);
        const Vector3 at = FromBt(pose.getOrigin());
        const float tolerance = 1e-5f * std::max({1.0f, std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
        const bool there = std::fabs(position.x - at.x) <= tolerance && std::fabs(position.y - at.y) <= tolerance &&
                           std::fabs(position.z - at.z) <= tolerance &&
                           std::fabs(Quaternion::Dot(rotation, FromBt(pose.getRotation()))) > 1.0f - 1e-6f;
        if (there) return;
    }
    if (!move || b.desc.type == BodyType::Static) {
        move ? MovePose(id, position, rotation) : SetPose(id, position, rotation);
        return;
    }
    CheckVector(where, "position", position);
    b.moveRotation = CheckRotation(where, "rotation", rotation);
    b.movePosition = position;
    b.hasMovePosition = b.hasMoveRotation = true;
    impl_->Queue(id.index);
}

void PhysicsWorld::InterpolatedPose(BodyId id, float alpha, Vector3& position, Quaternion& rotation) const {
    const BodyRec& b = impl_->Body(id, "InterpolatedPose");
    btTransform pose = impl_->BodyPose(b);
    if (!b.desc.interpolate || b.desc.type == BodyType::Static || !b.inWorld || !b.rigid->isActive()) {
        position = FromBt(pose.getOrigin());
        rotation = FromBt(pose.getRotation());
        return;
    }
    float t = std::clamp(alpha, 0.0f, 1.0f);
    position = Vector3::LerpUnclamped(b.prevPosition, FromBt(pose.getOrigin()), t);
    rotation = FromBt(ToBt(b.prevRotation).slerp(pose.getRotation(), t));
}

Vector3 PhysicsWorld::WorldCenterOfMass(BodyId id) const {
    const BodyRec& b = impl_->Body(id, "WorldCenterOfMass");
    return FromBt(impl_->BodyPose(b) * b.comLocal.getOrigin());
}

Vector3 PhysicsWorld::Velocity(BodyId id) const {
    const BodyRec& b = impl_->Body(id, "Velocity");
    return b.rigid && b.inWorld ? FromBt(b.rigid->getLinearVelocity()) : Vector3();
}

void PhysicsWorld::SetVelocity(BodyId id, const Vector3& v) {
    BodyRec& b = impl_->Body(id, "SetVelocity");
    CheckVector("SetVelocity", "velocity", v);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    b.rigid->setLinearVelocity(ToBt(v) * b.rigid->getLinearFactor());
    b.rigid->activate(true);
}

Vector3 PhysicsWorld::AngularVelocity(BodyId id) const {
    const BodyRec& b = impl_->Body(id, "AngularVelocity");
    return b.rigid && b.inWorld ? FromBt(b.rigid->getAngularVelocity()) : Vector3();
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const Vector3& w) {
    BodyRec& b = impl_->Body(id, "SetAngularVelocity");
    CheckVector("SetAngularVelocity", "angular velocity", w);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    b.rigid->setAngularVelocity(ToBt(w) * b.rigid->getAngularFactor());
    b.rigid->activate(true);
}

void PhysicsWorld::AddForce(BodyId id, const Vector3& force, ForceMode mode, Space space) {
    BodyRec& b = impl_->Body(id, "AddForce");
    CheckVector("AddForce", "force", force);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    btRigidBody* rb = b.rigid.get();
    btVector3 f = ToBt(force);
    if (space == Space::Local) f = quatRotate(impl_->BodyPose(b).getRotation(), f);
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(f); break;
        case ForceMode::Acceleration: rb->applyCentralForce(f * b.desc.mass); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + f * rb->getLinearFactor()); break;
    }
    rb->activate(true);
}

void PhysicsWorld::AddTorque(BodyId id, const Vector3& torque, ForceMode mode, Space space) {
    BodyRec& b = impl_->Body(id, "AddTorque");
    CheckVector("AddTorque", "torque", torque);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    btRigidBody* rb = b.rigid.get();
    btVector3 t = ToBt(torque);
    if (space == Space::Local) t = quatRotate(impl_->BodyPose(b).getRotation(), t);
    switch (mode) {
        case ForceMode::Force: rb->applyTorque(t); break;
        case ForceMode::Acceleration:
            b.pendingAngularAccel += FromBt(t);
            impl_->Queue(id.index);
            break;
        case ForceMode::Impulse: rb->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor()); break;
    }
    rb->activate(true);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    BodyRec& b = impl_->Body(id, "AddForceAtPosition");
    CheckVector("AddForceAtPosition", "force", force);
    CheckVector("AddForceAtPosition", "position", worldPoint);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    btRigidBody* rb = b.rigid.get();
    btVector3 f = ToBt(force), rel = ToBt(worldPoint) - rb->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: rb->applyForce(f, rel); break;
        case ForceMode::Acceleration: rb->applyForce(f * b.desc.mass, rel); break;
        case ForceMode::Impulse: rb->applyImpulse(f, rel); break;
        case ForceMode::VelocityChange: rb->applyImpulse(f * b.desc.mass, rel); break;
    }
    rb->activate(true);
}

void PhysicsWorld::AddExplosionForce(BodyId id, float strength, const Vector3& centre, float radius,
                                     float upwardsModifier, ForceMode mode) {
    const char* where = "AddExplosionForce";
    BodyRec& b = impl_->Body(id, where);
    if (!Finite(strength)) Fail(where, "strength must be finite");
    CheckVector(where, "centre", centre);
    CheckNonNegative(where, "radius", radius);
    if (!Finite(upwardsModifier)) Fail(where, "upwardsModifier must be finite");
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    Vector3 closest = impl_->ClosestPoint(b, centre);
    float distance = (closest - centre).Magnitude();
    if (radius > 0 && distance > radius) return;
    float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    Vector3 origin = centre - Vector3::up() * upwardsModifier;
    Vector3 dir = closest - origin;
    if (dir.SqrMagnitude() < 1e-12f) dir = WorldCenterOfMass(id) - origin;
    if (dir.SqrMagnitude() < 1e-12f) dir = Vector3::up();
    AddForce(id, dir.Normalized() * (strength * falloff), mode, Space::World);
}

Vector3 PhysicsWorld::ClosestPoint(BodyId id, const Vector3& point) const {
    const BodyRec& b = impl_->Body(id, "ClosestPoint");
    CheckVector("ClosestPoint", "point", point);
    return impl_->ClosestPoint(b, point);
}

bool PhysicsWorld::IsSleeping(BodyId id) const {
    const BodyRec& b = impl_->Body(id, "IsSleeping");
    return b.rigid && b.inWorld && b.rigid->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeUp(BodyId id) {
    BodyRec& b = impl_->Body(id, "WakeUp");
    if (b.rigid && b.inWorld) b.rigid->activate(true);
}

void PhysicsWorld::Sleep(BodyId id) {
    BodyRec& b = impl_->Body(id, "Sleep");
    impl_->Flush();
    if (!b.rigid || !b.inWorld) return;
    b.rigid->setLinearVelocity(btVector3(0, 0, 0));
    b.rigid->setAngularVelocity(btVector3(0, 0, 0));
    b.rigid->setActivationState(ISLAND_SLEEPING);
}

// ---------------------------------------------------------------- shapes

namespace {

ShapeDesc CheckShapeDesc(WorldImpl& w, const char* where, const BodyRec& body, const ShapeDesc& d) {
    ShapeDesc out = d;
    CheckVector(where, "center", d.center);
    out.rotation = CheckRotation(where, "rotation", d.rotation);
    CheckVector(where, "scale", d.scale);
    CheckLayer(where, d.layer);
    CheckNonNegative(where, "friction", d.friction);
    CheckNonNegative(where, "restitution", d.restitution);
    switch (d.type) {
        case ShapeType::Box:
            if (!Finite(d.size) || d.size.x < 0 || d.size.y < 0 || d.size.z < 0)
                Fail(where, "box size must be finite and >= 0, got " + Str(d.size));
            break;
        case ShapeType::Sphere: CheckNonNegative(where, "sphere radius", d.radius); break;
        case ShapeType::Capsule:
            CheckNonNegative(where, "capsule radius", d.radius);
            CheckNonNegative(where, "capsule height", d.height);
            if (d.direction < 0 || d.direction > 2)
                Fail(where, "capsule direction must be 0 (x), 1 (y) or 2 (z), got " + std::to_string(d.direction));
            break;
        case ShapeType::Mesh:
            if (!w.meshes.Live(d.mesh))
                Fail(where, "mesh shape needs a valid mesh from CreateMesh");
            if (body.desc.type != BodyType::Static)
                Fail(where, "mesh shapes are static level geometry; this body is not static");
            break;
        default: Fail(where, "unknown shape type " + std::to_string(int(d.type)));
    }
    return out;
}

}  // namespace

ShapeId PhysicsWorld::AddShape(BodyId bodyId, const ShapeDesc& desc) {
    BodyRec& b = impl_->Body(bodyId, "AddShape");
    ShapeDesc d = CheckShapeDesc(*impl_, "AddShape", b, desc);
    const uint32_t slot = impl_->shapes.Acquire();
    ShapeRec& s = impl_->shapes[slot];
    s.body = bodyId.index;
    s.desc = d;
    impl_->BuildShape(s);
    if (d.type == ShapeType::Mesh) ++impl_->meshes[d.mesh.index].users;
    b.shapes.push_back(slot);
    impl_->MarkDirty(bodyId.index);
    return {slot, s.generation};
}

void PhysicsWorld::RemoveShape(ShapeId id) {
    ShapeRec& s = impl_->Shape(id, "RemoveShape");
    BodyRec& b = impl_->bodies[s.body];
    impl_->RemoveFromWorld(b);
    if (s.desc.type == ShapeType::Mesh) --impl_->meshes[s.desc.mesh.index].users;
    b.shapes.erase(std::find(b.shapes.begin(), b.shapes.end(), id.index));
    if (s.shape) impl_->retired.push_back(std::move(s.shape));
    s.object.reset();
    impl_->shapes.Release(id.index);
    b.dirty = false;
    impl_->MarkDirty(s.body);
}

bool PhysicsWorld::IsValid(ShapeId id) const { return impl_->shapes.Live(id); }

void PhysicsWorld::SetShape(ShapeId id, const ShapeDesc& desc) {
    ShapeRec& s = impl_->Shape(id, "SetShape");
    BodyRec& b = impl_->bodies[s.body];
    ShapeDesc d = CheckShapeDesc(*impl_, "SetShape", b, desc);
    if (s.desc.type == ShapeType::Mesh) --impl_->meshes[s.desc.mesh.index].users;
    if (d.type == ShapeType::Mesh) ++impl_->meshes[d.mesh.index].users;
    s.desc = d;
    impl_->BuildShape(s);
    impl_->MarkDirty(s.body);
}

const ShapeDesc& PhysicsWorld::GetShape(ShapeId id) const { return impl_->Shape(id, "GetShape").desc; }

void PhysicsWorld::SetShapeScale(ShapeId id, const Vector3& scale) {
    ShapeDesc d = GetShape(id);
    if (d.scale == scale) return;
    d.scale = scale;
    SetShape(id, d);
}

void PhysicsWorld::SetShapeLocalPose(ShapeId id, const Vector3& center, const Quaternion& rotation) {
    ShapeDesc d = GetShape(id);
    if (d.center == center && d.rotation == rotation) return;
    d.center = center;
    d.rotation = rotation;
    SetShape(id, d);
}

void PhysicsWorld::SetShapeLayer(ShapeId id, int layer) {
    ShapeRec& s = impl_->Shape(id, "SetShapeLayer");
    CheckLayer("SetShapeLayer", layer);
    if (s.desc.layer == layer) return;
    s.desc.layer = layer;
    impl_->MarkDirty(s.body);
}

void PhysicsWorld::SetShapeEnabled(ShapeId id, bool enabled) {
    ShapeRec& s = impl_->Shape(id, "SetShapeEnabled");
    if (s.enabled == enabled) return;
    s.enabled = enabled;
    impl_->MarkDirty(s.body);
}

bool PhysicsWorld::IsShapeEnabled(ShapeId id) const { return impl_->Shape(id, "IsShapeEnabled").enabled; }

BodyId PhysicsWorld::ShapeBody(ShapeId id) const { return impl_->BodyHandle(impl_->Shape(id, "ShapeBody").body); }

void PhysicsWorld::ShapeBounds(ShapeId id, Vector3& min, Vector3& max) const {
    const ShapeRec& s = impl_->Shape(id, "ShapeBounds");
    btVector3 lo, hi;
    s.bt->getAabb(impl_->ShapePose(impl_->bodies[s.body], s), lo, hi);
    min = FromBt(lo);
    max = FromBt(hi);
}

// ---------------------------------------------------------------- joints

namespace {

void CheckLimits(const char* where, float lowTwist, float highTwist, float swing1, float swing2) {
    if (!Finite(lowTwist) || !Finite(highTwist) || lowTwist < -180 || highTwist > 180 || lowTwist > highTwist)
        Fail(where, "twist limits must satisfy -180 <= low <= high <= 180, got " + std::to_string(lowTwist) + ".." +
                        std::to_string(highTwist));
    if (!Finite(swing1) || !Finite(swing2) || swing1 < 0 || swing2 < 0 || swing1 > 180 || swing2 > 180)
        Fail(where, "swing limits must be within 0..180, got " + std::to_string(swing1) + ", " + std::to_string(swing2));
}

}  // namespace

JointId PhysicsWorld::CreateCharacterJoint(const CharacterJointDesc& desc) {
    const char* where = "CreateCharacterJoint";
    impl_->Body(desc.body, where);
    if (desc.connectedBody.generation != 0) {
        impl_->Body(desc.connectedBody, where);
        if (desc.connectedBody == desc.body) Fail(where, "a joint cannot connect a body to itself");
    }
    CheckVector(where, "anchor", desc.anchor);
    CheckVector(where, "connectedAnchor", desc.connectedAnchor);
    CheckVector(where, "axis", desc.axis);
    CheckVector(where, "swingAxis", desc.swingAxis);
    if (desc.axis.SqrMagnitude() < 1e-12f) Fail(where, "axis must not be zero");
    CheckLimits(where, desc.lowTwistLimit, desc.highTwistLimit, desc.swing1Limit, desc.swing2Limit);
    impl_->Flush();

    const uint32_t slot = impl_->joints.Acquire();
    JointRec& j = impl_->joints[slot];
    j.desc = desc;
    BodyRec& a = impl_->bodies[desc.body.index];
    btTransform poseA = impl_->BodyPose(a);
    btTransform poseB = btTransform::getIdentity();
    if (desc.connectedBody.valid()) poseB = impl_->BodyPose(impl_->bodies[desc.connectedBody.index]);
    // The joint frame is fixed in both bodies from where they are now, so the joint starts relaxed.
    j.rotInA = JointBasis(desc.axis, desc.swingAxis);
    j.rotInB = poseB.getRotation().inverse() * poseA.getRotation() * j.rotInA;
    if (desc.autoConfigureConnectedAnchor) j.desc.connectedAnchor = FromBt(poseB.invXform(poseA * ToBt(desc.anchor)));
    a.joints.push_back(slot);
    if (desc.connectedBody.valid()) impl_->bodies[desc.connectedBody.index].joints.push_back(slot);
    impl_->RebuildJoint(slot);
    return {slot, j.generation};
}

void PhysicsWorld::DestroyJoint(JointId id) {
    JointRec& j = impl_->Joint(id, "DestroyJoint");
    impl_->RemoveJointConstraint(j);
    auto detach = [&](BodyId body) {
        if (!body.valid()) return;
        auto& list = impl_->bodies[body.index].joints;
        list.erase(std::remove(list.begin(), list.end(), id.index), list.end());
    };
    detach(j.desc.body);
    detach(j.desc.connectedBody);
    impl_->joints.Release(id.index);
}

bool PhysicsWorld::IsValid(JointId id) const { return impl_->joints.Live(id); }

const CharacterJointDesc& PhysicsWorld::GetJoint(JointId id) const { return impl_->Joint(id, "GetJoint").desc; }

void PhysicsWorld::SetJointAnchor(JointId id, const Vector3& anchor) {
    JointRec& j = impl_->Joint(id, "SetJointAnchor");
    CheckVector("SetJointAnchor", "anchor", anchor);
    impl_->Flush();
    j.desc.anchor = anchor;
    if (j.desc.autoConfigureConnectedAnchor) {
        // Keep the joint where the bodies are now rather than yanking them together.
        btTransform poseA = impl_->BodyPose(impl_->bodies[j.desc.body.index]);
        btTransform poseB = btTransform::getIdentity();
        if (j.desc.connectedBody.valid()) poseB = impl_->BodyPose(impl_->bodies[j.desc.connectedBody.index]);
        j.desc.connectedAnchor = FromBt(poseB.invXform(poseA * ToBt(anchor)));
    }
    impl_->RebuildJoint(id.index);
}

void PhysicsWorld::SetJointConnectedAnchor(JointId id, const Vector3& connectedAnchor) {
    JointRec& j = impl_->Joint(id, "SetJointConnectedAnchor");
    CheckVector("SetJointConnectedAnchor", "connectedAnchor", connectedAnchor);
    impl_->Flush();
    j.desc.connectedAnchor = connectedAnchor;
    j.desc.autoConfigureConnectedAnchor = false;  // an explicit value wins from now on
    impl_->RebuildJoint(id.index);
}

void PhysicsWorld::SetJointLimits(JointId id, float lowTwist, float highTwist, float swing1, float swing2) {
    JointRec& j = impl_->Joint(id, "SetJointLimits");
    CheckLimits("SetJointLimits", lowTwist, highTwist, swing1, swing2);
    impl_->Flush();
    j.desc.lowTwistLimit = lowTwist;
    j.desc.highTwistLimit = highTwist;
    j.desc.swing1Limit = swing1;
    j.desc.swing2Limit = swing2;
    impl_->RebuildJoint(id.index);
}

void PhysicsWorld::SetJointConnectedBody(JointId id, BodyId connectedBody) {
    const char* where = "SetJointConnectedBody";
    JointRec& j = impl_->Joint(id, where);
    if (connectedBody.generation != 0) {
        impl_->Body(connectedBody, where);
        if (connectedBody == j.desc.body) Fail(where, "a joint cannot connect a body to itself");
    }
    if (connectedBody == j.desc.connectedBody) return;
    impl_->Flush();
    if (j.desc.connectedBody.valid()) {
        auto& list = impl_->bodies[j.desc.connectedBody.index].joints;
        list.erase(std::remove(list.begin(), list.end(), id.index), list.end());
    }
    j.desc.connectedBody = connectedBody.generation != 0 ? connectedBody : BodyId{};
    btTransform poseA = impl_->BodyPose(impl_->bodies[j.desc.body.index]);
    btTransform poseB = btTransform::getIdentity();
    if (j.desc.connectedBody.valid()) {
        impl_->bodies[connectedBody.index].joints.push_back(id.index);
        poseB = impl_->BodyPose(impl_->bodies[connectedBody.index]);
    }
    j.rotInB = poseB.getRotation().inverse() * poseA.getRotation() * j.rotInA;
    if (j.desc.autoConfigureConnectedAnchor) j.desc.connectedAnchor = FromBt(poseB.invXform(poseA * ToBt(j.desc.anchor)));
    impl_->RebuildJoint(id.index);
}

// ---------------------------------------------------------------- queries

namespace {

struct RayCallback : btCollisionWorld::RayResultCallback {
    const WorldImpl& w;
    uint32_t mask;
    QueryTriggers triggers;
    float length;
    std::vector<RayHit>* all = nullptr;  // every hit, or only the nearest in `best`
    RayHit best;

    RayCallback(const WorldImpl& world, uint32_t m, QueryTriggers t, float len)
        : w(world), mask(m), triggers(t), length(len) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* info = static_cast<const ObjectInfo*>(obj->getUserPointer());
        if (!info || !(info->layers & mask)) return false;
        return !(info->trigger && triggers == QueryTriggers::Ignore);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        int part = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        uint32_t slot = w.ShapeOfObject(r.m_collisionObject, part);
        if (slot == ~0u) return m_closestHitFraction;
        const ShapeRec& s = w.shapes[slot];
        if (!(mask & (1u << s.desc.layer))) return m_closestHitFraction;
        RayHit hit;
        hit.shape = w.ShapeHandle(slot);
        hit.body = w.BodyHandle(s.body);
        hit.distance = float(r.m_hitFraction) * length;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        hit.normal = FromBt(n.length2() > 0 ? n.normalized() : n);
        hit.triangleIndex = s.desc.type == ShapeType::Mesh ? part : -1;
        hit.shapeUserData = s.desc.userData;
        if (all) {
            all->push_back(hit);
            return m_closestHitFraction;  // stays 1: keep looking along the whole ray
        }
        if (r.m_hitFraction <= m_closestHitFraction) {
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            best = hit;
        }
        return m_closestHitFraction;
    }
};

void CheckRay(const char* where, const Vector3& origin, const Vector3& dir, float maxDistance) {
    CheckVector(where, "origin", origin);
    CheckVector(where, "direction", dir);
    if (dir.SqrMagnitude() < 1e-12f) Fail(where, "direction must not be zero");
    if (std::isnan(maxDistance) || maxDistance < 0) Fail(where, "maxDistance must be >= 0");
}

}  // namespace

bool PhysicsWorld::Raycast(const Vector3& origin, const Vector3& dir, float maxDistance, uint32_t layerMask, RayHit& hit,
                           QueryTriggers triggers) const {
    CheckRay("Raycast", origin, dir, maxDistance);
    impl_->Flush();
    float len = std::min(maxDistance, kMaxRayLength);
    if (len <= 0) return false;
    Vector3 n = dir.Normalized();
    Vector3 from = origin, to = origin + n * len;
    RayCallback cb(*impl_, layerMask, triggers, len);
    impl_->world->rayTest(ToBt(from), ToBt(to), cb);
    if (!cb.hasHit()) return false;
    hit = cb.best;
    hit.point = origin + n * hit.distance;
    return true;
}

int PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& dir, float maxDistance, uint32_t layerMask,
                             RayHit* hits, int capacity, QueryTriggers triggers) const {
    CheckRay("RaycastAll", origin, dir, maxDistance);
    if (capacity < 0 || (capacity > 0 && !hits)) Fail("RaycastAll", "needs a buffer of capacity >= 0");
    impl_->Flush();
    float len = std::min(maxDistance, kMaxRayLength);
    if (len <= 0 || capacity == 0) return 0;
    Vector3 n = dir.Normalized();
    // The world's own buffer: a query allocates nothing once it has grown to the hits seen.
    std::vector<RayHit>& all = impl_->rayHits;
    all.clear();
    RayCallback cb(*impl_, layerMask, triggers, len);
    cb.all = &all;
    impl_->world->rayTest(ToBt(origin), ToBt(origin + n * len), cb);
    // One hit per shape (the nearest: a ray may cross a mesh several times), nearest first.
    std::sort(all.begin(), all.end(), [](const RayHit& a, const RayHit& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.shape < b.shape;
    });
    int count = 0;
    for (size_t i = 0; i < all.size() && count < capacity; ++i) {
        bool seen = false;
        for (int k = 0; k < count && !seen; ++k) seen = hits[k].shape == all[i].shape;
        if (seen) continue;
        hits[count] = all[i];
        hits[count].point = origin + n * all[i].distance;
        ++count;
    }
    return count;
}

int PhysicsWorld::OverlapSphere(const Vector3& centre, float radius, uint32_t layerMask, ShapeId* out, int capacity,
                                QueryTriggers triggers) const {
    CheckVector("OverlapSphere", "centre", centre);
    CheckNonNegative("OverlapSphere", "radius", radius);
    if (capacity < 0 || (capacity > 0 && !out)) Fail("OverlapSphere", "needs a buffer of capacity >= 0");
    impl_->Flush();
    if (capacity == 0) return 0;
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(centre)));

    struct Callback : btCollisionWorld::ContactResultCallback {
        const WorldImpl& w;
        const btCollisionObject* probe;
        uint32_t mask;
        QueryTriggers triggers;
        std::vector<uint32_t>& found;
        Callback(const WorldImpl& world, const btCollisionObject* p, uint32_t m, QueryTriggers t,
                 std::vector<uint32_t>& into)
            : w(world), probe(p), mask(m), triggers(t), found(into) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            auto* info = static_cast<const ObjectInfo*>(obj->getUserPointer());
            if (!info || !(info->layers & mask)) return false;
            return !(info->trigger && triggers == QueryTriggers::Ignore);
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                                 const btCollisionObjectWrapper* w1, int, int index1) override {
            bool firstIsProbe = w0->getCollisionObject() == probe;
            const btCollisionObject* other = firstIsProbe ? w1->getCollisionObject() : w0->getCollisionObject();
            uint32_t slot = w.ShapeOfObject(other, firstIsProbe ? index1 : index0);
            if (slot == ~0u || cp.getDistance() > 0) return 0;
            if (!(mask & (1u << w.shapes[slot].desc.layer))) return 0;
            found.push_back(slot);
            return 0;
        }
    };
    // The world's own buffers: a query allocates nothing once they have grown.
    impl_->overlapSlots.clear();
    Callback cb(*impl_, &probe, layerMask, triggers, impl_->overlapSlots);
    impl_->world->contactTest(&probe, cb);

    std::vector<ShapeId>& ids = impl_->overlapIds;
    ids.clear();
    for (uint32_t slot : cb.found) ids.push_back(impl_->ShapeHandle(slot));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    int count = std::min(capacity, int(ids.size()));
    std::copy(ids.begin(), ids.begin() + count, out);
    return count;
}

// ---------------------------------------------------------------- events

const std::vector<ContactEvent>& PhysicsWorld::ContactEvents() const { return impl_->contactEvents; }
const std::vector<ContactPoint>& PhysicsWorld::ContactPoints() const { return impl_->contactPoints; }
const std::vector<TriggerEvent>& PhysicsWorld::TriggerEvents() const { return impl_->triggerEvents; }

}  // namespace platform::physics
