#pragma once
// Inside of PhysicsWorld: the records behind the handles and the Bullet objects they own.
//
// Layout in Bullet:
// - A kinematic body that has never had a solid shape has no Bullet object: it waits outside the
//   simulation with its pose in the record (animated ragdoll bones) until a shape or a switch to
//   dynamic gives it its btRigidBody.
// - A dynamic or kinematic body is one btRigidBody. Its solid shapes form its collision shape: the
//   shape itself when there is one (the body's Bullet frame is then the shape's frame), otherwise a
//   btCompoundShape around the volume-weighted centre of the solid shapes. The offset from the body's
//   own frame to its Bullet frame is `comLocal`.
// - Every shape of a static body, and every trigger shape, is its own btCollisionObject placed at
//   body pose * shape pose; trigger objects of moving bodies are moved along with them every step.
// Each Bullet object carries an ObjectInfo (user pointer) that the broadphase filter, the queries and
// the contact tracker read.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/physics/PhysicsTypes.h"
#include "platform/core/SlotPool.h"

namespace platform::physics::detail {

inline btVector3 ToBt(const Vector3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform ToBt(const Vector3& p, const Quaternion& q) { return btTransform(ToBt(q), ToBt(p)); }
inline Vector3 FromBt(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline Quaternion FromBt(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

[[noreturn]] inline void Fail(const char* where, const std::string& problem) {
    throw std::invalid_argument(std::string("PhysicsWorld::") + where + ": " + problem);
}

struct ObjectInfo {
    uint32_t body = 0;      // body slot
    int32_t shape = -1;     // shape slot; -1 for a compound (see BodyRec::childShapes)
    uint32_t layers = 0;    // one bit per layer of the shapes in the object
    uint32_t collides = 0;  // layers those shapes collide with
    BodyType type = BodyType::Static;
    bool trigger = false;
};

struct MeshRec {
    uint32_t generation = 0;
    bool alive = false;
    int users = 0;
    std::vector<btScalar> vertices;  // x y z per vertex
    std::vector<int> indices;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;  // built once, scaled per shape
};

struct ShapeRec {
    uint32_t generation = 0;
    bool alive = false;
    bool enabled = true;
    uint32_t body = 0;
    ShapeDesc desc;
    std::unique_ptr<btCollisionShape> shape;  // at the scaled dimensions; null for an unscaled mesh
    btCollisionShape* bt = nullptr;           // what Bullet uses: `shape`, or the mesh's own tree
    // Own Bullet object: static-body shapes and trigger shapes.
    std::unique_ptr<btCollisionObject> object;
    ObjectInfo info;
    bool inWorld = false;
};

struct alignas(64) BodyRec {
    // Hot part, first cache line: what handle checks, moves and the step touch for every body.
    uint32_t generation = 0;
    bool alive = false;
    bool inWorld = false;
    bool dirty = true;  // shape layout or type changed: rebuild before the next step or query
    bool queued = false;  // in WorldImpl::queuedBodies
    bool hasMovePosition = false, hasMoveRotation = false;
    bool hasOwnObjects = false;  // trigger objects that must follow a moving body
    bool comIdentity = true;     // comLocal is the identity: skip the products
    std::unique_ptr<btRigidBody> rigid;  // dynamic / kinematic bodies (not yet for a shapeless kinematic one)
    Vector3 movePosition;
    Quaternion moveRotation;
    Vector3 pendingAngularAccel;  // torque in Acceleration mode, applied as a velocity change

    BodyDesc desc;
    int32_t movingAt = -1, dynamicAt = -1;  // places in WorldImpl::movingBodies / dynamicRigids
    std::vector<uint32_t> shapes;  // shape slots, in the order added
    std::vector<uint32_t> joints;  // joint slots attached either way

    // Static bodies keep their pose here; moving bodies read it from `rigid`.
    Vector3 position;
    Quaternion rotation;

    std::unique_ptr<btCompoundShape> compound;  // when more than one solid shape
    std::unique_ptr<btEmptyShape> empty;        // when no solid shape at all
    std::vector<uint32_t> childShapes;          // compound child index -> shape slot
    btTransform comLocal = btTransform::getIdentity();
    ObjectInfo info;

    // Pose before the last step, for interpolation.
    Vector3 prevPosition;
    Quaternion prevRotation;
};

struct JointRec {
    uint32_t generation = 0;
    bool alive = false;
    CharacterJointDesc desc;
    // Joint frame rotations in each body's own frame, fixed when the joint was made.
    btQuaternion rotInA = btQuaternion::getIdentity(), rotInB = btQuaternion::getIdentity();
    std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
    bool constraintInWorld = false;  // the constraint may be kept out of the world, to be framed anew
};

// Layer filter for the broadphase: pairs that should never touch are not even kept.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Unordered lists whose members know their place (`at`, -1 when out): added at the end, removed by
// moving the last member into the gap.
template <class T>
void ListAdd(std::vector<T>& list, int32_t& at, T item) {
    if (at >= 0) return;
    at = int32_t(list.size());
    list.push_back(item);
}
template <class T, class PlaceOf>
void ListRemove(std::vector<T>& list, int32_t& at, PlaceOf&& placeOf) {
    if (at < 0) return;
    const int32_t gap = at;
    at = -1;
    T last = list.back();
    list.pop_back();
    if (size_t(gap) == list.size()) return;  // it was the last one
    list[size_t(gap)] = last;
    placeOf(last) = gap;
}

struct PairKey {
    ShapeId a, b;
    friend bool operator<(const PairKey& x, const PairKey& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; }
    friend bool operator==(const PairKey& x, const PairKey& y) { return x.a == y.a && x.b == y.b; }
};

struct WorldImpl {
    explicit WorldImpl(const WorldSettings& s);
    ~WorldImpl();

    WorldSettings settings;
    uint32_t layerMatrix[kLayerCount];
    bool filtersDirty = false;  // the matrix changed: re-filter every pair
    float dragDt = 0.02f;       // dt the Bullet damping factors were computed for
    uint64_t steps = 0;

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    PairFilter filter;

    SlotPool<BodyRec, BodyId> bodies;
    SlotPool<ShapeRec, ShapeId> shapes;
    SlotPool<JointRec, JointId> joints;
    SlotPool<MeshRec, MeshId> meshes;
    std::vector<uint32_t> dirtyBodies;
    std::vector<uint32_t> movingBodies;  // live dynamic / kinematic body slots, unordered
    std::vector<btRigidBody*> dynamicRigids;  // in the world and dynamic, unordered
    std::vector<uint32_t> queuedBodies;  // bodies with a move or an acceleration for the next step
    std::vector<uint32_t> ownObjectBodies;  // moving bodies with trigger objects to carry along
    std::vector<uint32_t> solidScratch;     // Rebuild's list of a body's solid shapes
    int interpolating = 0;                  // bodies with the interpolation flag
    // Velocities and centres of mass of the awake bodies as the last step began, indexed by the
    // rigid body's user index 3 (-1: asleep then).
    std::vector<btVector3> preLinear, preAngular, preCom;
    // Shapes replaced since the last Flush: Bullet may still point at them until the rebuild.
    std::vector<std::unique_ptr<btCollisionShape>> retired;
    std::vector<std::unique_ptr<btCompoundShape>> retiredCompounds;

    // Step events.
    std::vector<ContactEvent> contactEvents;
    std::vector<ContactPoint> contactPoints;
    std::vector<TriggerEvent> triggerEvents;
    struct LivePair {
        PairKey key;
        bool trigger;
    };
    std::vector<LivePair> livePairs;  // sorted: pairs touching after the last step
    std::vector<LivePair> scratchPairs;
    struct RawContact {  // one contact point of this step (or one quiet pair of sleeping bodies)
        PairKey key;
        uint32_t order;  // place in rawPoints, in the order Bullet gave them
        bool trigger;
        bool quiet;  // both sides asleep: the pair lasts but reports nothing
    };
    std::vector<RawContact> rawContacts;  // kept small: these are sorted
    std::vector<ContactPoint> rawPoints;
    // Query buffers, kept from one query to the next (queries are const).
    mutable std::vector<RayHit> rayHits;  // every hit of the current RaycastAll
    mutable std::vector<uint32_t> overlapSlots;  // OverlapSphere's shapes found, then their handles
    mutable std::vector<ShapeId> overlapIds;

    // ---- lookups (throw on a bad handle)
    [[noreturn]] static void BadHandle(const char* where, const char* what, uint32_t slot);
    template <class Pool>
    static auto& Live(Pool& pool, decltype(pool.HandleOf(0)) id, const char* where, const char* what) {
        if (auto* r = pool.Find(id)) return *r;
        BadHandle(where, what, id.index);
    }
    BodyRec& Body(BodyId id, const char* where) { return Live(bodies, id, where, "invalid or destroyed body handle"); }
    const BodyRec& Body(BodyId id, const char* where) const {
        return Live(bodies, id, where, "invalid or destroyed body handle");
    }
    ShapeRec& Shape(ShapeId id, const char* where) { return Live(shapes, id, where, "invalid or removed shape handle"); }
    const ShapeRec& Shape(ShapeId id, const char* where) const {
        return Live(shapes, id, where, "invalid or removed shape handle");
    }
    JointRec& Joint(JointId id, const char* where) { return Live(joints, id, where, "invalid or destroyed joint handle"); }
    const JointRec& Joint(JointId id, const char* where) const {
        return Live(joints, id, where, "invalid or destroyed joint handle");
    }
    BodyId BodyHandle(uint32_t slot) const { return bodies.HandleOf(slot); }
    ShapeId ShapeHandle(uint32_t slot) const { return shapes.HandleOf(slot); }

    // ---- layout
    void MarkDirty(uint32_t bodySlot);
    void Queue(uint32_t bodySlot);
    // Rebuilds dirty bodies and re-filters pairs after matrix changes; every step and query starts here.
    void Flush();
    // Rebuild in stages: the body's own Bullet objects (static shapes, triggers) while listing its solid
    // shapes; for a moving body the rigid body's shape and inertia, its mass, flags, pose and velocity,
    // then its entry into the world (or its wait outside, for a kinematic body without solid shapes).
    void Rebuild(uint32_t bodySlot);
    void AddOwnObjects(uint32_t bodySlot, const btTransform& pose, std::vector<uint32_t>& solids);
    btVector3 LayOutRigid(BodyRec& b, const std::vector<uint32_t>& solids);  // returns the local inertia
    btVector3 BuildCompound(BodyRec& b, const std::vector<uint32_t>& solids);
    void SetRigidState(BodyRec& b, const btTransform& pose, const btVector3& inertia, btVector3 velocity,
                       btVector3 angular, const std::vector<uint32_t>& solids);
    void EnterWorld(uint32_t bodySlot, const btTransform& pose, bool noSolids);
    void RemoveFromWorld(BodyRec& b);
    void BuildShape(ShapeRec& s);  // makes s.shape from s.desc
    // A shape given new dimensions, placement or surface while keeping its kind, layer and trigger flag
    // (a part growing, say): resized where it is, and its body (a kinematic body whose only solid shape
    // this is) gets its centre of mass, inertia, joint frames, bounds and contacts anew without leaving the
    // world, as a rebuild would but without one (and its allocations). False when only a rebuild will
    // do; nothing changed then.
    bool Reshape(uint32_t shapeSlot, const ShapeDesc& d);
    void ResizeShape(ShapeRec& s);  // s.shape to the dimensions of s.desc, in place
    void RefreshPairs(btCollisionObject* o);  // new bounds; contacts made anew as on entering the world
    void UpdateDamping(BodyRec& b);
    void UpdateFactors(BodyRec& b);
    void UpdateGravity(BodyRec& b);
    void ApplyInfo(ObjectInfo& info, uint32_t layers);
    void PlaceOwnObjects(const BodyRec& b);  // static and trigger objects follow the body pose
    void RebuildJoint(uint32_t jointSlot);
    // The joint's frames in its bodies' Bullet frames and the second body it holds on to (Bullet's
    // fixed body for the world). False when the joint cannot act now.
    bool JointFrames(const JointRec& j, btTransform& frameA, btTransform& frameB, btRigidBody*& rbB);
    void DetachJoint(JointRec& j);            // out of the world, kept for a rebuild
    void RemoveJointConstraint(JointRec& j);  // out of the world and destroyed

    btTransform BodyPose(const BodyRec& b) const;  // the body's own frame in the world
    Vector3 BodyPosition(const BodyRec& b) const { return FromBt(BodyPose(b).getOrigin()); }
    Quaternion BodyRotation(const BodyRec& b) const { return FromBt(BodyPose(b).getRotation()); }
    btTransform ShapePose(const BodyRec& b, const ShapeRec& s) const;
    uint32_t ShapeOfObject(const btCollisionObject* obj, int childIndex) const;  // shape slot or ~0u

    // ---- step
    void Step(float dt);
    // Where a dynamic body's position move from `from` to `to` (Bullet frames) ends: at the first static
    // surface in the way, then sliding along it, so a move never carries the body into a wall.
    btTransform SweptMove(const BodyRec& b, const btTransform& from, const btTransform& to) const;
    // The step's events: contact points gathered from Bullet's manifolds, sorted into pairs, matched
    // against the pairs of the last step.
    void CollectEvents();
    void GatherContacts();
    void MatchPairs();
    bool ShapeLive(ShapeId id) const;  // alive and enabled
    void AddTriggerEvent(const PairKey& key, TriggerPhase phase);
    ContactEvent& AddContactEvent(const PairKey& key, ContactPhase phase);

    // ---- Bullet's side of the facade's body, mesh and joint calls (detail/WorldBodies.cpp); the facade
    // has checked the input
    void SetGravity(const Vector3& g);
    void BuildMesh(MeshRec& m);  // the tree of m.vertices / m.indices
    void Wake(BodyRec& b);
    void DropFrozenVelocity(BodyRec& b);  // after the constraints changed
    void PlaceBody(BodyRec& b);           // at b.position / b.rotation at once
    // A kinematic body in the world moved for the coming step: its interpolation pose stays where the
    // step begins, for Bullet to derive the push velocity from.
    void MoveKinematic(BodyRec& b, const Vector3& position, const Quaternion& rotation);
    // Within float rounding of that pose (a scale change alone moves the stamp, not the body).
    bool StandsAt(const BodyRec& b, const Vector3& position, const Quaternion& rotation) const;
    void InterpolatedPose(const BodyRec& b, float t, Vector3& position, Quaternion& rotation) const;
    Vector3 CenterOfMass(const BodyRec& b) const;
    Vector3 LinearVelocity(const BodyRec& b) const;
    Vector3 AngularVelocity(const BodyRec& b) const;
    void SetLinearVelocity(BodyRec& b, const Vector3& v);  // dynamic bodies
    void SetAngularVelocity(BodyRec& b, const Vector3& w);
    void ApplyForce(BodyRec& b, const Vector3& force, ForceMode mode, Space space);
    void ApplyTorque(uint32_t bodySlot, const Vector3& torque, ForceMode mode, Space space);
    void ApplyForceAtPosition(BodyRec& b, const Vector3& force, const Vector3& worldPoint, ForceMode mode);
    bool Sleeping(const BodyRec& b) const;
    void PutToSleep(BodyRec& b);
    void ShapeBounds(const ShapeRec& s, Vector3& min, Vector3& max) const;
    // Fixes the joint frame in both bodies from where they are now: a new basis from the axes, a new
    // rotation in the connected body, and the connected anchor when it is configured automatically.
    void FrameJoint(JointRec& j, bool newBasis, bool newConnection);

    // ---- queries (detail/WorldQueries.cpp), after the facade's checks: `n` is the unit direction
    bool Raycast(const Vector3& origin, const Vector3& n, float length, uint32_t layerMask, QueryTriggers triggers,
                 RayHit& hit) const;
    int RaycastAll(const Vector3& origin, const Vector3& n, float length, uint32_t layerMask, QueryTriggers triggers,
                   RayHit* hits, int capacity) const;
    int OverlapSphere(const Vector3& centre, float radius, uint32_t layerMask, QueryTriggers triggers, ShapeId* out,
                      int capacity) const;

    // ---- helpers
    Vector3 ClosestPoint(const BodyRec& b, const Vector3& p) const;
    Vector3 PointVelocity(const BodyRec& b, const Vector3& p) const;  // pre-step velocity at p
};

// Rotation whose x axis is `axis` and y axis is `swingAxis` made perpendicular to it.
btQuaternion JointBasis(const Vector3& axis, const Vector3& swingAxis);
// Closest point of one scaled convex shape (box, sphere or capsule) at `pose` to `p`.
Vector3 ClosestPointOnShape(const ShapeDesc& d, const btTransform& pose, const Vector3& p);
// Dimensions after scale.
btVector3 BoxHalfExtents(const ShapeDesc& d);
float SphereRadius(const ShapeDesc& d);
void CapsuleDims(const ShapeDesc& d, float& radius, float& cylinderHalfHeight);

}  // namespace platform::physics::detail
