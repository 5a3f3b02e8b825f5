/*
 * Checks the arguments of the public physics calls, then passes the work to the WorldImpl behind
 * impl_. That object holds slot tables of bodies, shapes, meshes and joints, and a handle is a
 * slot index plus a generation, so a call first turns its handle into a record. Edits that change
 * how a body is built only mark it dirty, and calls that need those edits applied, such as forces,
 * joints and ray queries, run Flush first. Code after a check relies on Fail not returning.
 * Bodies, shapes, meshes and joints refer to each other by slot, so the create and destroy calls
 * must keep those lists and user counts in step.
 */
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

// One NaN or infinite component fails the whole vector. The where and what texts name the public
// call and the argument in the message.
void CheckVector(const char* where, const char* what, const Vector3& v) {
    if (!Finite(v)) Fail(where, std::string(what) + " must be finite, got " + Str(v));
}

// Returns the unit form of q, so callers must store the result rather than their input. For
// example (0, 0, 0, 2) has n = 4 and inv = 0.5, which gives (0, 0, 0, 1).
Quaternion CheckRotation(const char* where, const char* what, const Quaternion& q) {
    float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    // n is a squared length, so the limit of 1e-12 refuses quaternions shorter than about 1e-6.
    // Components so large that their squares overflow make n infinite and are refused too.
    if (!Finite(n) || n < 1e-12f) Fail(where, std::string(what) + " must be a finite, non-zero quaternion");
    float inv = 1.0f / std::sqrt(n);
    return {q.x * inv, q.y * inv, q.z * inv, q.w * inv};
}

// Layers are used as shift counts in 32-bit masks and as row numbers in layerMatrix, so a value
// outside the range must not get past here.
void CheckLayer(const char* where, int layer) {
    if (layer < 0 || layer >= kLayerCount) Fail(where, "layer " + std::to_string(layer) + " is outside 0..31");
}

void CheckNonNegative(const char* where, const char* what, float v) {
    // NaN is not less than zero, so the comparison alone would let it through.
    if (!Finite(v) || v < 0) Fail(where, std::string(what) + " must be finite and >= 0, got " + std::to_string(v));
}

// Longest ray handed to the implementation. Callers may pass infinity as maxDistance, and this cap
// turns it into a finite length.
constexpr float kMaxRayLength = 1.0e4f;

}  // namespace

// The settings are checked before WorldImpl is built, so a refused setting creates no world.
PhysicsWorld::PhysicsWorld(const WorldSettings& settings) {
    CheckVector("PhysicsWorld", "gravity", settings.gravity);
    CheckNonNegative("PhysicsWorld", "contactOffset", settings.contactOffset);
    if (settings.solverIterations < 1) Fail("PhysicsWorld", "solverIterations must be >= 1");
    impl_ = std::make_unique<WorldImpl>(settings);
}

// Defined here, where WorldImpl.h is included, because unique_ptr needs the complete type to
// delete the object.
PhysicsWorld::~PhysicsWorld() = default;

// ---------------------------------------------------------------- world

void PhysicsWorld::SetGravity(const Vector3& g) {
    CheckVector("SetGravity", "gravity", g);
    impl_->SetGravity(g);
}

Vector3 PhysicsWorld::Gravity() const { return impl_->settings.gravity; }

// Keeps the matrix symmetric by writing both rows: for layers 2 and 5 it changes bit 5 of row 2
// and bit 2 of row 5. With a equal to b both writes touch the same bit.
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
    // Setting a pair to the value it already has leaves row a unchanged, so filtersDirty is not
    // raised for nothing.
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
    // A zero dt is an error here, not an empty step, so a paused caller has to skip the call.
    if (!Finite(dt) || dt <= 0) Fail("Step", "dt must be finite and > 0, got " + std::to_string(dt));
    impl_->Step(dt);
}

uint64_t PhysicsWorld::StepCount() const { return impl_->steps; }

// ---------------------------------------------------------------- meshes

MeshId PhysicsWorld::CreateMesh(const std::vector<Vector3>& vertices, const std::vector<int>& indices) {
    // All input is checked before a slot is acquired, so bad input cannot leave a half-filled mesh
    // record behind.
    const char* where = "CreateMesh";
    // Three indices make one triangle: 6 give two triangles, while 7 or an empty list fail.
    if (indices.empty() || indices.size() % 3 != 0)
        Fail(where, "index count must be a positive multiple of 3, got " + std::to_string(indices.size()));
    for (size_t i = 0; i < vertices.size(); ++i)
        if (!Finite(vertices[i])) Fail(where, "vertex " + std::to_string(i) + " is not finite: " + Str(vertices[i]));
    // With no vertices every index fails. The size is cast to int before subtracting, so the
    // message then reads 0..-1 instead of a huge wrapped number.
    for (size_t i = 0; i < indices.size(); ++i)
        if (indices[i] < 0 || size_t(indices[i]) >= vertices.size())
            Fail(where, "index " + std::to_string(i) + " is " + std::to_string(indices[i]) + ", outside 0.." +
                            std::to_string(int(vertices.size()) - 1));
    const uint32_t slot = impl_->meshes.Acquire();
    MeshRec& m = impl_->meshes[slot];
    // Flattens the vertices to three floats each, so vertex i starts at element 3 * i. This
    // appends, and so relies on the record's vertex list being empty.
    for (const Vector3& v : vertices) m.vertices.insert(m.vertices.end(), {v.x, v.y, v.z});
    m.indices = indices;
    // Must come after both lists are filled, since the mesh record is all that BuildMesh is given.
    impl_->BuildMesh(m);
    return {slot, m.generation};
}

// The users count guards the mesh: AddShape and SetShape raise it, while RemoveShape, SetShape and
// DestroyBody lower it. A mesh can go only once the count is back at zero.
void PhysicsWorld::DestroyMesh(MeshId id) {
    if (!impl_->meshes.Live(id)) Fail("DestroyMesh", "invalid or destroyed mesh handle");
    MeshRec& m = impl_->meshes[id.index];
    if (m.users > 0) Fail("DestroyMesh", "mesh is still used by " + std::to_string(m.users) + " shape(s)");
    m.bvh.reset();
    m.array.reset();
    // Emptying the vertices matters for the next user of this slot, because CreateMesh appends to
    // them.
    m.vertices.clear();
    m.indices.clear();
    impl_->meshes.Release(id.index);
}

bool PhysicsWorld::IsValid(MeshId id) const { return impl_->meshes.Live(id); }

// ---------------------------------------------------------------- bodies

namespace {

// The normalised rotation is dropped here, so CreateBody has to ask for it again. Mass is checked
// for dynamic bodies only, which means another type can carry an unusable mass until SetBodyType
// replaces it.
void CheckBodyDesc(const char* where, const BodyDesc& d) {
    CheckVector(where, "position", d.position);
    CheckRotation(where, "rotation", d.rotation);
    if (d.type == BodyType::Dynamic && (!Finite(d.mass) || d.mass <= 0))
        Fail(where, "a dynamic body's mass must be finite and > 0, got " + std::to_string(d.mass));
    CheckNonNegative(where, "drag", d.drag);
    CheckNonNegative(where, "angularDrag", d.angularDrag);
    // Masks off the known freeze bits, so what is left, and what the message prints, is just the
    // unknown ones.
    if (d.constraints & ~uint32_t(kFreezeAll))
        Fail(where, "constraints has unknown bits " + std::to_string(d.constraints & ~uint32_t(kFreezeAll)));
}

}  // namespace

// Fills in a record with no shapes and marks it dirty, leaving the building to a later flush. The
// description is checked before the slot is taken.
BodyId PhysicsWorld::CreateBody(const BodyDesc& desc) {
    CheckBodyDesc("CreateBody", desc);
    const uint32_t slot = impl_->bodies.Acquire();
    BodyRec& b = impl_->bodies[slot];
    b.desc = desc;
    // Cannot fail at this point, since CheckBodyDesc has passed the same value. It is called for
    // the unit quaternion it returns.
    b.desc.rotation = CheckRotation("CreateBody", "rotation", desc.rotation);
    b.position = desc.position;
    b.rotation = b.desc.rotation;
    // The previous pose starts equal to the current one, so nothing left by an earlier user of the
    // slot can show up as movement.
    b.prevPosition = b.position;
    b.prevRotation = b.rotation;
    b.dirty = false;
    impl_->MarkDirty(slot);
    // interpolating counts the bodies that have the flag set. SetInterpolate and DestroyBody
    // adjust the same count.
    if (b.desc.interpolate) ++impl_->interpolating;
    return {slot, b.generation};
}

// Takes apart whatever refers to the body before its slot is released: first joints, then its
// place in the world, then its shapes and list entries. The shapes are destroyed with it, so their
// handles go too.
void PhysicsWorld::DestroyBody(BodyId id) {
    BodyRec& b = impl_->Body(id, "DestroyBody");
    // DestroyJoint removes the joint from b.joints itself, so each pass shortens the list. A plain
    // loop over the list would have it change underneath.
    while (!b.joints.empty()) {
        uint32_t j = b.joints.back();
        DestroyJoint({j, impl_->joints[j].generation});
    }
    impl_->RemoveFromWorld(b);
    for (uint32_t s : b.shapes) {
        ShapeRec& sh = impl_->shapes[s];
        // Gives back the shape's hold on its mesh. Without this, DestroyMesh would refuse that
        // mesh for good.
        if (sh.desc.type == ShapeType::Mesh) --impl_->meshes[sh.desc.mesh.index].users;
        // Ownership moves to the retired list, so the collision shape is not freed in the middle
        // of this teardown. The body's compound is treated the same way below.
        if (sh.shape) impl_->retired.push_back(std::move(sh.shape));
        sh.object.reset();
        impl_->shapes.Release(s);
    }
    b.shapes.clear();
    // movingAt is the body's place in movingBodies. The lambda lets ListRemove reach the stored
    // place of another body in case that entry has to shift.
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

// Returns a reference to the stored description. SetPose writes b.position and b.rotation, not the
// pose in here, so ask Position and Rotation where the body is.
const BodyDesc& PhysicsWorld::GetBodyDesc(BodyId id) const { return impl_->Body(id, "GetBodyDesc").desc; }

void PhysicsWorld::SetBodyType(BodyId id, BodyType type) {
    BodyRec& b = impl_->Body(id, "SetBodyType");
    if (b.desc.type == type) return;
    // Same rule as in CheckShapeDesc, enforced from the other side. Disabled mesh shapes count as
    // well, because they stay in b.shapes.
    if (type != BodyType::Static)
        for (uint32_t s : b.shapes)
            if (impl_->shapes[s].desc.type == ShapeType::Mesh)
                Fail("SetBodyType", "a body with a mesh shape must stay static");
    // A static body may have been created with mass 0, which was not checked then. Turning it
    // dynamic gives it mass 1 instead of failing.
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
    // Damping is passed on at once, whereas SetMass marks the body dirty and waits for a flush.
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
    // Outside the world the new flag simply waits in desc. Inside it the body is also woken, since
    // a sleeping body would not start to fall by itself.
    if (b.inWorld) {
        impl_->UpdateGravity(b);
        impl_->Wake(b);
    }
}

void PhysicsWorld::SetConstraints(BodyId id, uint32_t constraints) {
    BodyRec& b = impl_->Body(id, "SetConstraints");
    if (constraints & ~uint32_t(kFreezeAll))
        Fail("SetConstraints", "unknown bits " + std::to_string(constraints & ~uint32_t(kFreezeAll)));
    b.desc.constraints = constraints;
    impl_->UpdateFactors(b);
    // New factors affect later motion only. Speed the body already has along an axis that is now
    // frozen must be taken away separately.
    impl_->DropFrozenVelocity(b);
}

void PhysicsWorld::SetInterpolate(BodyId id, bool interpolate) {
    BodyRec& b = impl_->Body(id, "SetInterpolate");
    // Needed for the count as well as for speed: setting true twice would otherwise add the same
    // body to interpolating twice.
    if (b.desc.interpolate == interpolate) return;
    impl_->interpolating += interpolate ? 1 : -1;
    b.desc.interpolate = interpolate;
}

void PhysicsWorld::SetBodyUserData(BodyId id, uint64_t userData) { impl_->Body(id, "SetBodyUserData").desc.userData = userData; }

Vector3 PhysicsWorld::Position(BodyId id) const {
    return impl_->BodyPosition(impl_->Body(id, "Position"));
}

Quaternion PhysicsWorld::Rotation(BodyId id) const {
    return impl_->BodyRotation(impl_->Body(id, "Rotation"));
}

// Teleports the body. The previous pose is overwritten too, so interpolation has no path to draw
// between the old place and the new one.
void PhysicsWorld::SetPose(BodyId id, const Vector3& position, const Quaternion& rotation) {
    const char* where = "SetPose";
    BodyRec& b = impl_->Body(id, where);
    CheckVector(where, "position", position);
    Quaternion r = CheckRotation(where, "rotation", rotation);
    b.position = position;
    b.rotation = r;
    b.prevPosition = position;
    b.prevRotation = r;
    // Cancels a move that was requested earlier, which would otherwise carry the body away from
    // the pose just set. HasPendingMove reports false from here on.
    b.hasMovePosition = b.hasMoveRotation = false;
    impl_->PlaceBody(b);
    for (uint32_t j : b.joints) {
        // Joints fixed to a static body follow it.
        JointRec& jr = impl_->joints[j];
        // Applies only where this static body is the connected side. A joint that has it as
        // desc.body is left as it is.
        if (b.desc.type == BodyType::Static && jr.desc.connectedBody == id) impl_->RebuildJoint(j);
    }
}

// Stores a target and queues the body, so Position need not change yet. A second call before the
// move is carried out replaces the target. Static bodies are placed at once through SetPose.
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
    // Position and rotation have separate flags, so one call to each before the step combine into
    // a single move.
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

void PhysicsWorld::FollowPose(BodyId id, const Vector3& position, const Quaternion& rotation, bool move,
                              bool stepsNext) {
    // Takes one of four paths: nothing to do, an immediate placement, a direct kinematic move, or
    // the ordinary queue.
    const char* where = "FollowPose";
    BodyRec& b = impl_->Body(id, where);
    const bool pending = b.hasMovePosition || b.hasMoveRotation;
    // The caller is only reporting the pose the body still has while a move is waiting. Going on
    // would replace the waiting target with the present pose and lose the move.
    if (pending && impl_->StandsAt(b, position, rotation)) return;
    if (!move || b.desc.type == BodyType::Static) {
        // A static body ends up in SetPose either way, because MovePose forwards static bodies
        // there.
        move ? MovePose(id, position, rotation) : SetPose(id, position, rotation);
        return;
    }
    CheckVector(where, "position", position);
    // Interpolating bodies note their pose before the move as the step begins, so they wait for it.
    if (stepsNext && !pending && b.desc.type == BodyType::Kinematic && b.rigid && b.inWorld && !b.dirty &&
        !b.desc.interpolate) {
        // Shortcut past the queue for a built, clean kinematic body when a step comes next. The
        // move flags stay unset, so HasPendingMove does not report this move.
        impl_->MoveKinematic(b, position, CheckRotation(where, "rotation", rotation));
        return;
    }
    // The rotation is checked before the first write, and the position was checked above, so a bad
    // argument leaves no half-set target.
    b.moveRotation = CheckRotation(where, "rotation", rotation);
    b.movePosition = position;
    b.hasMovePosition = b.hasMoveRotation = true;
    impl_->Queue(id.index);
}

void PhysicsWorld::InterpolatedPose(BodyId id, float alpha, Vector3& position, Quaternion& rotation) const {
    // The clamp rules out extrapolation: an alpha of 1.5 is used as 1.
    impl_->InterpolatedPose(impl_->Body(id, "InterpolatedPose"), std::clamp(alpha, 0.0f, 1.0f), position, rotation);
}

Vector3 PhysicsWorld::WorldCenterOfMass(BodyId id) const {
    return impl_->CenterOfMass(impl_->Body(id, "WorldCenterOfMass"));
}

Vector3 PhysicsWorld::Velocity(BodyId id) const {
    return impl_->LinearVelocity(impl_->Body(id, "Velocity"));
}

// For a body that is not dynamic the value is still checked and the flush still runs, then the
// call is ignored without an error. The force and torque calls below follow the same order.
void PhysicsWorld::SetVelocity(BodyId id, const Vector3& v) {
    BodyRec& b = impl_->Body(id, "SetVelocity");
    CheckVector("SetVelocity", "velocity", v);
    // The body may still be waiting to be built or rebuilt after an edit, so pending changes are
    // applied before its velocity is written.
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    impl_->SetLinearVelocity(b, v);
}

Vector3 PhysicsWorld::AngularVelocity(BodyId id) const {
    return impl_->AngularVelocity(impl_->Body(id, "AngularVelocity"));
}

void PhysicsWorld::SetAngularVelocity(BodyId id, const Vector3& w) {
    BodyRec& b = impl_->Body(id, "SetAngularVelocity");
    CheckVector("SetAngularVelocity", "angular velocity", w);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    impl_->SetAngularVelocity(b, w);
}

void PhysicsWorld::AddForce(BodyId id, const Vector3& force, ForceMode mode, Space space) {
    BodyRec& b = impl_->Body(id, "AddForce");
    CheckVector("AddForce", "force", force);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    impl_->ApplyForce(b, force, mode, space);
}

void PhysicsWorld::AddTorque(BodyId id, const Vector3& torque, ForceMode mode, Space space) {
    BodyRec& b = impl_->Body(id, "AddTorque");
    CheckVector("AddTorque", "torque", torque);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    impl_->ApplyTorque(id.index, torque, mode, space);
}

void PhysicsWorld::AddForceAtPosition(BodyId id, const Vector3& force, const Vector3& worldPoint, ForceMode mode) {
    BodyRec& b = impl_->Body(id, "AddForceAtPosition");
    CheckVector("AddForceAtPosition", "force", force);
    CheckVector("AddForceAtPosition", "position", worldPoint);
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    impl_->ApplyForceAtPosition(b, force, worldPoint, mode);
}

void PhysicsWorld::AddExplosionForce(BodyId id, float strength, const Vector3& centre, float radius,
                                     float upwardsModifier, ForceMode mode) {
    // The push weakens in a straight line with distance: with strength 500, radius 10 and the
    // body's nearest point 4 away, falloff is 0.6 and the force 300. A negative strength is
    // accepted and pulls inwards.
    const char* where = "AddExplosionForce";
    BodyRec& b = impl_->Body(id, where);
    if (!Finite(strength)) Fail(where, "strength must be finite");
    CheckVector(where, "centre", centre);
    CheckNonNegative(where, "radius", radius);
    if (!Finite(upwardsModifier)) Fail(where, "upwardsModifier must be finite");
    impl_->Flush();
    if (b.desc.type != BodyType::Dynamic) return;
    // Range is measured to the nearest point of the body, not to its middle, so a large body is
    // hit as soon as its edge is inside the radius.
    Vector3 closest = impl_->ClosestPoint(b, centre);
    float distance = (closest - centre).Magnitude();
    if (radius > 0 && distance > radius) return;
    // A radius of 0 means no range limit and full strength at every distance. The test also avoids
    // dividing by zero.
    float falloff = radius > 0 ? 1.0f - distance / radius : 1.0f;
    // Lowering the origin tilts the push upwards without changing the falloff, which uses the real
    // centre. A point 2 to the side at the same height, with a modifier of 2, is pushed at 45
    // degrees.
    Vector3 origin = centre - Vector3::up() * upwardsModifier;
    Vector3 dir = closest - origin;
    // When the nearest point coincides with the origin there is no direction to normalise. The
    // centre of mass is tried next, and straight up is the last resort.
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
    return impl_->Sleeping(impl_->Body(id, "IsSleeping"));
}

void PhysicsWorld::WakeUp(BodyId id) {
    impl_->Wake(impl_->Body(id, "WakeUp"));
}

void PhysicsWorld::Sleep(BodyId id) {
    BodyRec& b = impl_->Body(id, "Sleep");
    // Applies pending edits first, so none are still outstanding when the body is put to sleep.
    impl_->Flush();
    impl_->PutToSleep(b);
}

// ---------------------------------------------------------------- shapes

namespace {

// Checks what can be judged from the description alone and returns a copy with a unit rotation,
// which is the one to store. Only the dimensions that the given type uses are checked. Scale has
// to be finite but may be zero or negative.
ShapeDesc CheckShapeValues(const char* where, const ShapeDesc& d) {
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
        case ShapeType::Mesh: break;
        // An enum can hold a number that names no enumerator, for instance after a cast from int,
        // and such a value ends here.
        default: Fail(where, "unknown shape type " + std::to_string(int(d.type)));
    }
    return out;
}

// Adds the rules that need the world: the mesh handle must be live and its body static.
// SetBodyType keeps the second rule when the type changes later.
ShapeDesc CheckShapeDesc(WorldImpl& w, const char* where, const BodyRec& body, const ShapeDesc& d) {
    ShapeDesc out = CheckShapeValues(where, d);
    if (d.type == ShapeType::Mesh) {
        if (!w.meshes.Live(d.mesh)) Fail(where, "mesh shape needs a valid mesh from CreateMesh");
        if (body.desc.type != BodyType::Static) Fail(where, "mesh shapes are static level geometry; this body is not static");
    }
    return out;
}

}  // namespace

ShapeId PhysicsWorld::AddShape(BodyId bodyId, const ShapeDesc& desc) {
    BodyRec& b = impl_->Body(bodyId, "AddShape");
    ShapeDesc d = CheckShapeDesc(*impl_, "AddShape", b, desc);
    const uint32_t slot = impl_->shapes.Acquire();
    ShapeRec& s = impl_->shapes[slot];
    // Stores the bare slot index without a generation. That is enough because DestroyBody releases
    // the body's shapes before its own slot.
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
    // The body leaves the world while the shape still exists, and MarkDirty below has it built
    // again from the shapes that remain.
    impl_->RemoveFromWorld(b);
    if (s.desc.type == ShapeType::Mesh) --impl_->meshes[s.desc.mesh.index].users;
    // Uses the result of find unchecked, relying on AddShape having listed every live shape in its
    // body.
    b.shapes.erase(std::find(b.shapes.begin(), b.shapes.end(), id.index));
    if (s.shape) impl_->retired.push_back(std::move(s.shape));
    s.object.reset();
    impl_->shapes.Release(id.index);
    // Resets the flag so that MarkDirty starts from a clean record, even if the body was already
    // waiting.
    b.dirty = false;
    impl_->MarkDirty(s.body);
}

bool PhysicsWorld::IsValid(ShapeId id) const { return impl_->shapes.Live(id); }

void PhysicsWorld::SetShape(ShapeId id, const ShapeDesc& desc) {
    ShapeRec& s = impl_->Shape(id, "SetShape");
    BodyRec& b = impl_->bodies[s.body];
    ShapeDesc d = CheckShapeDesc(*impl_, "SetShape", b, desc);
    // Reshape first tries to apply the change to the existing shape. Only when it returns false is
    // the shape built anew and the body marked dirty.
    if (impl_->Reshape(id.index, d)) return;
    // Must run while s.desc still holds the old description. Keeping the same mesh takes the count
    // down and up again, for example 1, 0, 1, so it ends unchanged.
    if (s.desc.type == ShapeType::Mesh) --impl_->meshes[s.desc.mesh.index].users;
    if (d.type == ShapeType::Mesh) ++impl_->meshes[d.mesh.index].users;
    s.desc = d;
    impl_->BuildShape(s);
    impl_->MarkDirty(s.body);
}

const ShapeDesc& PhysicsWorld::GetShape(ShapeId id) const { return impl_->Shape(id, "GetShape").desc; }

// Edits a copy, since GetShape returns the stored description, and sends it through SetShape so
// the new scale gets the usual checks.
void PhysicsWorld::SetShapeScale(ShapeId id, const Vector3& scale) {
    ShapeDesc d = GetShape(id);
    if (d.scale == scale) return;
    d.scale = scale;
    SetShape(id, d);
}

void PhysicsWorld::SetShapeLocalPose(ShapeId id, const Vector3& center, const Quaternion& rotation) {
    ShapeDesc d = GetShape(id);
    // The stored rotation is a unit quaternion. Passing (0, 0, 0, 2) where (0, 0, 0, 1) is stored
    // therefore counts as a change, although it is the same rotation.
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

// A disabled shape stays in its body's list and keeps its hold on a mesh, so DestroyMesh still
// refuses that mesh.
void PhysicsWorld::SetShapeEnabled(ShapeId id, bool enabled) {
    ShapeRec& s = impl_->Shape(id, "SetShapeEnabled");
    if (s.enabled == enabled) return;
    s.enabled = enabled;
    impl_->MarkDirty(s.body);
}

bool PhysicsWorld::IsShapeEnabled(ShapeId id) const { return impl_->Shape(id, "IsShapeEnabled").enabled; }

BodyId PhysicsWorld::ShapeBody(ShapeId id) const { return impl_->BodyHandle(impl_->Shape(id, "ShapeBody").body); }

void PhysicsWorld::ShapeBounds(ShapeId id, Vector3& min, Vector3& max) const {
    impl_->ShapeBounds(impl_->Shape(id, "ShapeBounds"), min, max);
}

// ---------------------------------------------------------------- joints

namespace {

// Angles are in degrees. Twist from -20 to 70 passes and 70 to -20 fails, while equal low and high
// values are allowed. NaN needs the Finite tests, because every ordered comparison with it is
// false.
void CheckLimits(const char* where, float lowTwist, float highTwist, float swing1, float swing2) {
    if (!Finite(lowTwist) || !Finite(highTwist) || lowTwist < -180 || highTwist > 180 || lowTwist > highTwist)
        Fail(where, "twist limits must satisfy -180 <= low <= high <= 180, got " + std::to_string(lowTwist) + ".." +
                        std::to_string(highTwist));
    if (!Finite(swing1) || !Finite(swing2) || swing1 < 0 || swing2 < 0 || swing1 > 180 || swing2 > 180)
        Fail(where, "swing limits must be within 0..180, got " + std::to_string(swing1) + ", " + std::to_string(swing2));
}

}  // namespace

// This check and the two after it need no world, so descriptions can be tested before anything is
// created. Failures carry the name of the matching create call.
void PhysicsWorld::CheckBody(const BodyDesc& desc) { CheckBodyDesc("CreateBody", desc); }
// Covers values only. Whether a mesh handle is live and the body static is found out in AddShape.
void PhysicsWorld::CheckShape(const ShapeDesc& desc) { CheckShapeValues("AddShape", desc); }
void PhysicsWorld::CheckJointLimits(float lowTwist, float highTwist, float swing1, float swing2) {
    CheckLimits("CreateCharacterJoint", lowTwist, highTwist, swing1, swing2);
}

JointId PhysicsWorld::CreateCharacterJoint(const CharacterJointDesc& desc) {
    const char* where = "CreateCharacterJoint";
    impl_->Body(desc.body, where);
    // Generation 0 means there is no second body. Any other generation must belong to a live body,
    // so a stale handle fails instead of quietly counting as none.
    if (desc.connectedBody.generation != 0) {
        impl_->Body(desc.connectedBody, where);
        if (desc.connectedBody == desc.body) Fail(where, "a joint cannot connect a body to itself");
    }
    CheckVector(where, "anchor", desc.anchor);
    CheckVector(where, "connectedAnchor", desc.connectedAnchor);
    CheckVector(where, "axis", desc.axis);
    CheckVector(where, "swingAxis", desc.swingAxis);
    // The limit applies to the squared length, so axes shorter than about 1e-6 count as zero.
    if (desc.axis.SqrMagnitude() < 1e-12f) Fail(where, "axis must not be zero");
    CheckLimits(where, desc.lowTwistLimit, desc.highTwistLimit, desc.swing1Limit, desc.swing2Limit);
    // FrameJoint works from where the bodies are now, so edits still waiting on them must be
    // applied first.
    impl_->Flush();

    const uint32_t slot = impl_->joints.Acquire();
    JointRec& j = impl_->joints[slot];
    j.desc = desc;
    BodyRec& a = impl_->bodies[desc.body.index];
    // The joint frame is fixed in both bodies from where they are now, so the joint starts relaxed.
    impl_->FrameJoint(j, /*newBasis*/ true, /*newConnection*/ true);
    // Both bodies list the joint. DestroyBody finds the joints it has to remove this way, and
    // SetPose those it has to rebuild.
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
    // Reads the two handles from the joint record, so it has to happen before the slot is
    // released. This is also what lets the loop in DestroyBody end.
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
    // With automatic anchors the connected side is worked out again to match the new anchor.
    // Otherwise the stored connectedAnchor stays and only the constraint is rebuilt.
    if (j.desc.autoConfigureConnectedAnchor) {
        // Keep the joint where the bodies are now rather than yanking them together.
        impl_->FrameJoint(j, false, false);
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

// Moves the joint's far end to another body, or to none when given a handle of generation 0. The
// first body and the joint's basis are kept.
void PhysicsWorld::SetJointConnectedBody(JointId id, BodyId connectedBody) {
    const char* where = "SetJointConnectedBody";
    JointRec& j = impl_->Joint(id, where);
    if (connectedBody.generation != 0) {
        impl_->Body(connectedBody, where);
        if (connectedBody == j.desc.body) Fail(where, "a joint cannot connect a body to itself");
    }
    if (connectedBody == j.desc.connectedBody) return;
    impl_->Flush();
    // The old body's list must be cleaned before desc.connectedBody is overwritten. A leftover
    // entry would let destroying that body take this joint with it.
    if (j.desc.connectedBody.valid()) {
        auto& list = impl_->bodies[j.desc.connectedBody.index].joints;
        list.erase(std::remove(list.begin(), list.end(), id.index), list.end());
    }
    // Any handle of generation 0 is stored as the default BodyId, whatever its index, so later
    // comparisons see one form of none.
    j.desc.connectedBody = connectedBody.generation != 0 ? connectedBody : BodyId{};
    if (j.desc.connectedBody.valid()) impl_->bodies[connectedBody.index].joints.push_back(id.index);
    impl_->FrameJoint(j, false, /*newConnection*/ true);
    impl_->RebuildJoint(id.index);
}

// ---------------------------------------------------------------- queries

namespace {

// The direction need not be of unit length, only longer than about 1e-6. Infinity is allowed for
// maxDistance, and NaN is tested by itself because it is not less than zero.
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
    // Queries flush too, so they see shapes and bodies edited since the last step. This is
    // possible in a const method because the state sits behind impl_.
    impl_->Flush();
    float len = std::min(maxDistance, kMaxRayLength);
    if (len <= 0) return false;
    // Normalising makes len a distance in world units: direction (0, 0, 5) with maxDistance 3
    // reaches 3 units, not 15.
    return impl_->Raycast(origin, dir.Normalized(), len, layerMask, triggers, hit);
}

int PhysicsWorld::RaycastAll(const Vector3& origin, const Vector3& dir, float maxDistance, uint32_t layerMask,
                             RayHit* hits, int capacity, QueryTriggers triggers) const {
    CheckRay("RaycastAll", origin, dir, maxDistance);
    // A null buffer is fine with capacity 0, in which case the call returns 0 without searching.
    if (capacity < 0 || (capacity > 0 && !hits)) Fail("RaycastAll", "needs a buffer of capacity >= 0");
    impl_->Flush();
    float len = std::min(maxDistance, kMaxRayLength);
    if (len <= 0 || capacity == 0) return 0;
    return impl_->RaycastAll(origin, dir.Normalized(), len, layerMask, triggers, hits, capacity);
}

int PhysicsWorld::OverlapSphere(const Vector3& centre, float radius, uint32_t layerMask, ShapeId* out, int capacity,
                                QueryTriggers triggers) const {
    CheckVector("OverlapSphere", "centre", centre);
    CheckNonNegative("OverlapSphere", "radius", radius);
    if (capacity < 0 || (capacity > 0 && !out)) Fail("OverlapSphere", "needs a buffer of capacity >= 0");
    impl_->Flush();
    // Comes after the checks and the flush, so even a call with no room for results reports bad
    // arguments and applies pending edits.
    if (capacity == 0) return 0;
    return impl_->OverlapSphere(centre, radius, layerMask, triggers, out, capacity);
}

// ---------------------------------------------------------------- events

const std::vector<ContactEvent>& PhysicsWorld::ContactEvents() const { return impl_->contactEvents; }
// This and the event getters return references to lists the world owns, so a caller must copy
// whatever it needs to keep beyond the world's next changes.
const std::vector<ContactPoint>& PhysicsWorld::ContactPoints() const { return impl_->contactPoints; }
const std::vector<TriggerEvent>& PhysicsWorld::TriggerEvents() const { return impl_->triggerEvents; }

}  // namespace platform::physics
