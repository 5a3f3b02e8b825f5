#include "platform/physics/detail/WorldImpl.h"

#include <algorithm>
#include <cmath>

namespace platform::physics::detail {

namespace {

constexpr float kPi = 3.14159265358979323846f;

btTransform LocalPose(const ShapeDesc& d) { return ToBt(d.center, d.rotation); }

float ShapeVolume(const ShapeDesc& d) {
    switch (d.type) {
        case ShapeType::Box: {
            btVector3 h = BoxHalfExtents(d);
            return float(8.0 * h.x() * h.y() * h.z());
        }
        case ShapeType::Sphere: {
            float r = SphereRadius(d);
            return 4.0f / 3.0f * kPi * r * r * r;
        }
        case ShapeType::Capsule: {
            float r, hh;
            CapsuleDims(d, r, hh);
            return kPi * r * r * 2.0f * hh + 4.0f / 3.0f * kPi * r * r * r;
        }
        case ShapeType::Mesh: return 0.0f;
    }
    return 0.0f;
}

float FreezeFactor(uint32_t constraints, uint32_t bit) { return (constraints & bit) ? 0.0f : 1.0f; }

}  // namespace

// ---------------------------------------------------------------- dimensions

btVector3 BoxHalfExtents(const ShapeDesc& d) {
    return btVector3(std::fabs(d.size.x * d.scale.x), std::fabs(d.size.y * d.scale.y), std::fabs(d.size.z * d.scale.z)) *
           btScalar(0.5);
}

float SphereRadius(const ShapeDesc& d) {
    float s = std::max({std::fabs(d.scale.x), std::fabs(d.scale.y), std::fabs(d.scale.z)});
    return d.radius * s;
}

void CapsuleDims(const ShapeDesc& d, float& radius, float& cylinderHalfHeight) {
    int a = d.direction, b = (a + 1) % 3, c = (a + 2) % 3;
    radius = d.radius * std::max(std::fabs(d.scale[b]), std::fabs(d.scale[c]));
    float total = d.height * std::fabs(d.scale[a]);
    cylinderHalfHeight = std::max(0.0f, total * 0.5f - radius);
}

Vector3 ClosestPointOnShape(const ShapeDesc& d, const btTransform& pose, const Vector3& p) {
    btVector3 local = pose.invXform(ToBt(p));
    switch (d.type) {
        case ShapeType::Box: {
            btVector3 h = BoxHalfExtents(d);
            btVector3 c(std::clamp(local.x(), -h.x(), h.x()), std::clamp(local.y(), -h.y(), h.y()),
                        std::clamp(local.z(), -h.z(), h.z()));
            return FromBt(pose * c);
        }
        case ShapeType::Sphere: {
            float r = SphereRadius(d);
            if (local.length2() <= r * r) return p;
            return FromBt(pose * (local.normalized() * r));
        }
        case ShapeType::Capsule: {
            float r, hh;
            CapsuleDims(d, r, hh);
            btVector3 seg(0, 0, 0);
            seg[d.direction] = std::clamp(local[d.direction], -hh, hh);
            btVector3 off = local - seg;
            if (off.length2() <= r * r) return p;
            return FromBt(pose * (seg + off.normalized() * r));
        }
        case ShapeType::Mesh: break;
    }
    return p;
}

// ---------------------------------------------------------------- filter

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    auto* o0 = static_cast<btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<btCollisionObject*>(p1->m_clientObject);
    auto* a = static_cast<const ObjectInfo*>(o0->getUserPointer());
    auto* b = static_cast<const ObjectInfo*>(o1->getUserPointer());
    if (!a || !b) return false;
    if (a->body == b->body) return false;
    if (!(a->collides & b->layers)) return false;
    bool movingA = a->type != BodyType::Static, movingB = b->type != BodyType::Static;
    // A trigger reports anything that overlaps it as long as one side can move; solid contacts need a
    // dynamic side (static and kinematic bodies do not push each other).
    if (a->trigger || b->trigger) return movingA || movingB;
    return a->type == BodyType::Dynamic || b->type == BodyType::Dynamic;
}

// ---------------------------------------------------------------- world

WorldImpl::WorldImpl(const WorldSettings& s) : settings(s) {
    for (uint32_t& row : layerMatrix) row = kAllLayers;
    // A horde of dynamic figures keeps thousands of contacts alive: pools of that size, so a step
    // does not go to the heap for each contact beyond Bullet's default 4096.
    btDefaultCollisionConstructionInfo pools;
    pools.m_defaultMaxPersistentManifoldPoolSize = 16384;
    pools.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
    config = std::make_unique<btDefaultCollisionConfiguration>(pools);
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
    world->setGravity(ToBt(s.gravity));
    world->setForceUpdateAllAabbs(false);  // static objects refresh their bounds when moved
    world->getSolverInfo().m_numIterations = s.solverIterations;
}

WorldImpl::~WorldImpl() {
    // Joints first, then objects, so Bullet never sees a dangling reference.
    for (uint32_t i = 0; i < joints.size(); ++i) RemoveJointConstraint(joints[i]);
    for (uint32_t i = 0; i < bodies.size(); ++i) RemoveFromWorld(bodies[i]);
}

void WorldImpl::BadHandle(const char* where, const char* what, uint32_t slot) {
    Fail(where, std::string(what) + " (slot " + std::to_string(slot) + ")");
}

// ---------------------------------------------------------------- poses

btTransform WorldImpl::BodyPose(const BodyRec& b) const {
    if (b.inWorld && b.rigid) return b.comIdentity ? b.rigid->getWorldTransform() : b.rigid->getWorldTransform() * b.comLocal.inverse();
    return ToBt(b.position, b.rotation);
}

btTransform WorldImpl::ShapePose(const BodyRec& b, const ShapeRec& s) const { return BodyPose(b) * LocalPose(s.desc); }

uint32_t WorldImpl::ShapeOfObject(const btCollisionObject* obj, int childIndex) const {
    auto* info = static_cast<const ObjectInfo*>(obj->getUserPointer());
    if (!info) return ~0u;
    if (info->shape >= 0) return uint32_t(info->shape);
    const BodyRec& b = bodies[info->body];
    if (childIndex < 0 || size_t(childIndex) >= b.childShapes.size()) return ~0u;
    return b.childShapes[size_t(childIndex)];
}

// ---------------------------------------------------------------- layout

void WorldImpl::MarkDirty(uint32_t slot) {
    BodyRec& b = bodies[slot];
    if (b.dirty) return;
    b.dirty = true;
    dirtyBodies.push_back(slot);
}

void WorldImpl::Queue(uint32_t slot) {
    BodyRec& b = bodies[slot];
    if (b.queued) return;
    b.queued = true;
    queuedBodies.push_back(slot);
}

void WorldImpl::Flush() {
    if (filtersDirty) {
        filtersDirty = false;
        for (uint32_t i = 0; i < bodies.size(); ++i)
            if (bodies[i].alive) MarkDirty(i);
    }
    // Rebuilding may not add to the list, but index so that it could.
    for (size_t i = 0; i < dirtyBodies.size(); ++i) {
        uint32_t slot = dirtyBodies[i];
        if (bodies[slot].alive && bodies[slot].dirty) Rebuild(slot);
    }
    dirtyBodies.clear();
    retired.clear();
    retiredCompounds.clear();
}

void WorldImpl::ApplyInfo(ObjectInfo& info, uint32_t layers) {
    info.layers = layers;
    info.collides = 0;
    for (int l = 0; l < kLayerCount; ++l)
        if (layers & (1u << l)) info.collides |= layerMatrix[l];
}

void WorldImpl::BuildShape(ShapeRec& s) {
    const ShapeDesc& d = s.desc;
    std::unique_ptr<btCollisionShape> shape;
    switch (d.type) {
        case ShapeType::Box: {
            btVector3 h = BoxHalfExtents(d);
            auto box = std::make_unique<btBoxShape>(h);
            // Bullet rounds boxes by their margin; keep it well inside thin boxes.
            btScalar minHalf = std::min({h.x(), h.y(), h.z()});
            box->setMargin(std::min(btScalar(0.04), minHalf * btScalar(0.2)));
            shape = std::move(box);
            break;
        }
        case ShapeType::Sphere: shape = std::make_unique<btSphereShape>(std::max(SphereRadius(d), 1e-4f)); break;
        case ShapeType::Capsule: {
            float r, hh;
            CapsuleDims(d, r, hh);
            r = std::max(r, 1e-4f);
            if (d.direction == 0) shape = std::make_unique<btCapsuleShapeX>(r, 2.0f * hh);
            else if (d.direction == 1) shape = std::make_unique<btCapsuleShape>(r, 2.0f * hh);
            else shape = std::make_unique<btCapsuleShapeZ>(r, 2.0f * hh);
            break;
        }
        case ShapeType::Mesh: {
            // The tree is shared by every shape of the mesh; scaled ones view it through a wrapper.
            MeshRec& m = meshes[d.mesh.index];
            if (d.scale != Vector3::one()) shape = std::make_unique<btScaledBvhTriangleMeshShape>(m.bvh.get(), ToBt(d.scale));
            break;
        }
    }
    if (s.shape) retired.push_back(std::move(s.shape));
    s.shape = std::move(shape);
    s.bt = s.shape ? s.shape.get() : meshes[d.mesh.index].bvh.get();
}

void WorldImpl::ResizeShape(ShapeRec& s) {
    const ShapeDesc& d = s.desc;
    switch (d.type) {
        case ShapeType::Box: {
            auto* box = static_cast<btBoxShape*>(s.shape.get());
            const btVector3 h = BoxHalfExtents(d);
            const btScalar margin = std::min(btScalar(0.04), std::min({h.x(), h.y(), h.z()}) * btScalar(0.2));
            box->setMargin(margin);
            box->setImplicitShapeDimensions(h - btVector3(margin, margin, margin));
            break;
        }
        case ShapeType::Sphere: static_cast<btSphereShape*>(s.shape.get())->setUnscaledRadius(std::max(SphereRadius(d), 1e-4f)); break;
        case ShapeType::Capsule: {
            float r, hh;
            CapsuleDims(d, r, hh);
            r = std::max(r, 1e-4f);
            btVector3 dims(r, r, r);
            dims[d.direction] = hh;
            auto* capsule = static_cast<btCapsuleShape*>(s.shape.get());
            capsule->setImplicitShapeDimensions(dims);
            capsule->setLocalScaling(btVector3(1, 1, 1));  // takes the margin (the radius) from the dimensions
            break;
        }
        case ShapeType::Mesh: break;
    }
}

bool WorldImpl::Reshape(uint32_t shapeSlot, const ShapeDesc& d) {
    ShapeRec& s = shapes[shapeSlot];
    const ShapeDesc& old = s.desc;
    if (!s.shape || d.type != old.type || d.type == ShapeType::Mesh || d.isTrigger != old.isTrigger ||
        d.layer != old.layer || d.direction != old.direction || !s.enabled)
        return false;
    BodyRec& b = bodies[s.body];
    // Only the one solid shape of a kinematic body in the simulation (an animated part growing or
    // shrinking). Static and trigger objects and dynamic bodies are rebuilt as before: resized in place
    // (their contacts kept, the step's forces too) the figures' play drifts further than the game's
    // results allow.
    if (b.desc.type != BodyType::Kinematic || d.isTrigger || b.dirty || !b.rigid || !b.inWorld ||
        b.rigid->getCollisionShape() != s.bt)
        return false;
    btRigidBody* rb = b.rigid.get();
    const btTransform inverse = b.comLocal.inverse();
    const btTransform pose = b.comIdentity ? rb->getWorldTransform() : rb->getWorldTransform() * inverse;
    const btTransform start =
        b.comIdentity ? rb->getInterpolationWorldTransform() : rb->getInterpolationWorldTransform() * inverse;
    const btTransform comBefore = b.comLocal;
    s.desc = d;
    ResizeShape(s);
    b.comLocal = LocalPose(d);
    b.comIdentity = b.comLocal.getOrigin() == btVector3(0, 0, 0) && b.comLocal.getBasis() == btMatrix3x3::getIdentity();
    const btTransform placed = b.comIdentity ? pose : pose * b.comLocal;
    rb->setWorldTransform(placed);
    // The body keeps the pose it began the step at, so it still pushes with the velocity of its move.
    rb->setInterpolationWorldTransform(b.comIdentity ? start : start * b.comLocal);
    rb->setFriction(d.friction);
    rb->setRestitution(d.restitution);
    rb->forceActivationState(ACTIVE_TAG);
    rb->setDeactivationTime(0);
    RefreshPairs(rb);
    if (!(b.comLocal == comBefore))
        for (uint32_t slot : b.joints) {
            JointRec& j = joints[slot];
            btTransform frameA, frameB;
            btRigidBody* rbB = nullptr;
            if (j.constraint && JointFrames(j, frameA, frameB, rbB) && rbB == &j.constraint->getRigidBodyB())
                j.constraint->setFrames(frameA, frameB);
            else
                RebuildJoint(slot);
        }
    return true;
}

void WorldImpl::RefreshPairs(btCollisionObject* o) {
    // The object's pairs are dropped and found again at its new bounds, as when it enters the world
    // afresh, but its broadphase entry stays (no allocation).
    world->updateSingleAabb(o);
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (!proxy) return;
    broadphase->getOverlappingPairCache()->removeOverlappingPairsContainingProxy(proxy, dispatcher.get());
    const btVector3 min = proxy->m_aabbMin, max = proxy->m_aabbMax;
    broadphase->setAabbForceUpdate(proxy, min, max, dispatcher.get());
}

void WorldImpl::RemoveFromWorld(BodyRec& b) {
    if (b.inWorld && b.rigid) {
        btTransform pose = BodyPose(b);
        b.position = FromBt(pose.getOrigin());
        b.rotation = FromBt(pose.getRotation());
        world->removeRigidBody(b.rigid.get());
        ListRemove(dynamicRigids, b.dynamicAt, [&](btRigidBody* other) -> int32_t& {
            return bodies[static_cast<const ObjectInfo*>(other->getUserPointer())->body].dynamicAt;
        });
    }
    b.inWorld = false;
    for (uint32_t slot : b.shapes) {
        ShapeRec& s = shapes[slot];
        if (s.inWorld) world->removeCollisionObject(s.object.get());
        s.inWorld = false;
    }
}

void WorldImpl::UpdateDamping(BodyRec& b) {
    if (!b.rigid) return;
    // The game's drag removes drag * dt of the velocity each step; Bullet scales by (1 - d)^dt.
    auto toBullet = [&](float drag) {
        float f = std::max(0.0f, 1.0f - drag * dragDt);
        return f <= 0.0f ? 1.0f : 1.0f - std::pow(f, 1.0f / dragDt);
    };
    b.rigid->setDamping(toBullet(b.desc.drag), toBullet(b.desc.angularDrag));
}

void WorldImpl::UpdateFactors(BodyRec& b) {
    if (!b.rigid) return;
    uint32_t c = b.desc.constraints;
    b.rigid->setLinearFactor(btVector3(FreezeFactor(c, kFreezePositionX), FreezeFactor(c, kFreezePositionY),
                                       FreezeFactor(c, kFreezePositionZ)));
    b.rigid->setAngularFactor(btVector3(FreezeFactor(c, kFreezeRotationX), FreezeFactor(c, kFreezeRotationY),
                                        FreezeFactor(c, kFreezeRotationZ)));
}

void WorldImpl::UpdateGravity(BodyRec& b) {
    if (!b.rigid) return;
    int flags = b.rigid->getFlags();
    if (b.desc.useGravity && b.desc.type == BodyType::Dynamic) {
        b.rigid->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
        b.rigid->setGravity(world->getGravity());
    } else {
        b.rigid->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
        b.rigid->setGravity(btVector3(0, 0, 0));
    }
}

void WorldImpl::PlaceOwnObjects(const BodyRec& b) {
    btTransform pose = BodyPose(b);
    for (uint32_t slot : b.shapes) {
        const ShapeRec& s = shapes[slot];
        if (!s.inWorld) continue;
        s.object->setWorldTransform(pose * LocalPose(s.desc));
        world->updateSingleAabb(s.object.get());
    }
}

void WorldImpl::Rebuild(uint32_t slot) {
    BodyRec& b = bodies[slot];
    b.dirty = false;
    btVector3 velocity(0, 0, 0), angular(0, 0, 0);
    // A kinematic body keeps the pose it began the step at (in its own frame: the centre of mass may
    // move), so a move made before the rebuild still pushes with its velocity.
    bool keepStart = false;
    btTransform start;
    if (b.inWorld && b.rigid) {
        velocity = b.rigid->getLinearVelocity();
        angular = b.rigid->getAngularVelocity();
        if (b.rigid->isKinematicObject()) {
            keepStart = true;
            start = b.comIdentity ? b.rigid->getInterpolationWorldTransform()
                                  : b.rigid->getInterpolationWorldTransform() * b.comLocal.inverse();
        }
    }
    for (uint32_t j : b.joints) DetachJoint(joints[j]);
    RemoveFromWorld(b);  // stores the pose in b.position / b.rotation
    const btTransform pose = ToBt(b.position, b.rotation);
    const bool moving = b.desc.type != BodyType::Static;
    if (moving) ListAdd(movingBodies, b.movingAt, slot);
    else ListRemove(movingBodies, b.movingAt, [&](uint32_t other) -> int32_t& { return bodies[other].movingAt; });
    ownObjectBodies.erase(std::remove(ownObjectBodies.begin(), ownObjectBodies.end(), slot), ownObjectBodies.end());

    std::vector<uint32_t>& solids = solidScratch;
    AddOwnObjects(slot, pose, solids);
    if (moving && b.desc.type == BodyType::Kinematic && solids.empty() && !b.rigid) {
        // It stays out of the simulation (see EnterWorld) and needs no Bullet body until it takes part:
        // an animated figure's bones are made without one, which keeps instancing a figure cheap.
        EnterWorld(slot, pose, true);
    } else if (moving) {
        const btVector3 inertia = LayOutRigid(b, solids);
        SetRigidState(b, pose, inertia, velocity, angular, solids);
        if (keepStart && b.desc.type == BodyType::Kinematic)
            b.rigid->setInterpolationWorldTransform(b.comIdentity ? start : start * b.comLocal);
        EnterWorld(slot, pose, solids.empty());
    }
    for (uint32_t j : b.joints) RebuildJoint(j);
}

void WorldImpl::AddOwnObjects(uint32_t slot, const btTransform& pose, std::vector<uint32_t>& solids) {
    // Own objects: every shape of a static body, trigger shapes of moving ones. The solid shapes of a
    // moving body are listed for its rigid body instead.
    BodyRec& b = bodies[slot];
    const bool moving = b.desc.type != BodyType::Static;
    b.hasOwnObjects = false;
    solids.clear();
    for (uint32_t s : b.shapes) {
        ShapeRec& sh = shapes[s];
        if (!sh.enabled) continue;
        if (moving && !sh.desc.isTrigger) {
            solids.push_back(s);
            continue;
        }
        if (!sh.object) sh.object = std::make_unique<btCollisionObject>();
        btCollisionObject* o = sh.object.get();
        o->setCollisionShape(sh.bt);
        o->setWorldTransform(pose * LocalPose(sh.desc));
        o->setInterpolationWorldTransform(o->getWorldTransform());
        int flags = moving ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (sh.desc.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        o->setCollisionFlags(flags);
        o->setFriction(sh.desc.friction);
        o->setRestitution(sh.desc.restitution);
        // Triggers stay awake so they notice sleeping bodies; solid static shapes sleep like Bullet's.
        o->forceActivationState(sh.desc.isTrigger ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
        sh.info.body = slot;
        sh.info.shape = int32_t(s);
        sh.info.type = b.desc.type;
        sh.info.trigger = sh.desc.isTrigger;
        ApplyInfo(sh.info, 1u << sh.desc.layer);
        o->setUserPointer(&sh.info);
        world->addCollisionObject(o);
        sh.inWorld = true;
        if (moving) b.hasOwnObjects = true;
    }
}

btVector3 WorldImpl::LayOutRigid(BodyRec& b, const std::vector<uint32_t>& solids) {
    if (!b.rigid) {
        b.empty = std::make_unique<btEmptyShape>();
        btRigidBody::btRigidBodyConstructionInfo ci(1.0f, nullptr, b.empty.get());
        b.rigid = std::make_unique<btRigidBody>(ci);
    }
    btRigidBody* rb = b.rigid.get();
    b.childShapes.clear();
    btVector3 inertia(0, 0, 0);
    const float mass = b.desc.mass;
    if (solids.size() == 1) {
        // One shape: the Bullet body sits in the shape's own frame, no compound needed.
        ShapeRec& sh = shapes[solids[0]];
        b.comLocal = LocalPose(sh.desc);
        rb->setCollisionShape(sh.bt);
        sh.bt->calculateLocalInertia(mass, inertia);
        b.info.shape = int32_t(solids[0]);
    } else if (solids.empty()) {
        b.comLocal.setIdentity();
        rb->setCollisionShape(b.empty.get());
        inertia = btVector3(1, 1, 1) * (0.1f * mass);
        b.info.shape = -1;
    } else {
        inertia = BuildCompound(b, solids);
        b.info.shape = -1;
    }
    if (solids.size() < 2 && b.compound) retiredCompounds.push_back(std::move(b.compound));
    return inertia;
}

btVector3 WorldImpl::BuildCompound(BodyRec& b, const std::vector<uint32_t>& solids) {
    // Several shapes: a compound around their volume-weighted centre, inertia summed about it.
    const float mass = b.desc.mass;
    float total = 0;
    btVector3 centre(0, 0, 0);
    std::vector<float> volumes;
    for (uint32_t s : solids) volumes.push_back(ShapeVolume(shapes[s].desc)), total += volumes.back();
    if (total <= 0) {
        for (float& v : volumes) v = 1;
        total = float(volumes.size());
    }
    for (size_t i = 0; i < solids.size(); ++i) centre += ToBt(shapes[solids[i]].desc.center) * (volumes[i] / total);
    b.comLocal = btTransform(btQuaternion::getIdentity(), centre);
    auto compound = std::make_unique<btCompoundShape>(true, int(solids.size()));
    btMatrix3x3 sum(0, 0, 0, 0, 0, 0, 0, 0, 0);
    for (size_t i = 0; i < solids.size(); ++i) {
        ShapeRec& sh = shapes[solids[i]];
        btTransform child = b.comLocal.inverse() * LocalPose(sh.desc);
        compound->addChildShape(child, sh.bt);
        b.childShapes.push_back(solids[i]);
        float m = mass * volumes[i] / total;
        btVector3 li;
        sh.bt->calculateLocalInertia(m, li);
        const btMatrix3x3& r = child.getBasis();
        btMatrix3x3 rotated = r.scaled(li) * r.transpose();
        const btVector3& d = child.getOrigin();
        btScalar d2 = d.length2();
        btMatrix3x3 shift(d2 - d.x() * d.x(), -d.x() * d.y(), -d.x() * d.z(),  //
                          -d.y() * d.x(), d2 - d.y() * d.y(), -d.y() * d.z(),  //
                          -d.z() * d.x(), -d.z() * d.y(), d2 - d.z() * d.z());
        for (int row = 0; row < 3; ++row) sum[row] += rotated[row] + shift[row] * m;
    }
    b.rigid->setCollisionShape(compound.get());
    if (b.compound) retiredCompounds.push_back(std::move(b.compound));
    b.compound = std::move(compound);
    return btVector3(sum[0][0], sum[1][1], sum[2][2]);
}

void WorldImpl::SetRigidState(BodyRec& b, const btTransform& pose, const btVector3& inertia, btVector3 velocity,
                              btVector3 angular, const std::vector<uint32_t>& solids) {
    btRigidBody* rb = b.rigid.get();
    uint32_t layers = 0;
    for (uint32_t s : solids) layers |= 1u << shapes[s].desc.layer;
    // Mass 0 makes Bullet flag the body static; a kinematic body must not be, or Bullet never lets it
    // sleep nor keeps it with the moving bodies. So the flags are set after the mass.
    b.comIdentity = b.comLocal.getOrigin() == btVector3(0, 0, 0) && b.comLocal.getBasis() == btMatrix3x3::getIdentity();
    int flags = rb->getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
    if (b.desc.type == BodyType::Kinematic) {
        rb->setMassProps(0, btVector3(0, 0, 0));
        rb->setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        velocity = angular = btVector3(0, 0, 0);
    } else {
        rb->setMassProps(b.desc.mass, inertia);
        rb->setCollisionFlags(flags);
    }
    rb->updateInertiaTensor();
    btTransform t = pose * b.comLocal;
    rb->setWorldTransform(t);
    rb->setInterpolationWorldTransform(t);
    // The velocity carried over (from a kinematic move, say, when an agent hands its body back)
    // keeps to the frozen axes: Bullet applies the factors to impulses only, so a spin brought in
    // here would turn a body whose rotation is frozen for ever.
    UpdateFactors(b);
    velocity *= rb->getLinearFactor();
    angular *= rb->getAngularFactor();
    rb->setLinearVelocity(velocity);
    rb->setAngularVelocity(angular);
    rb->setInterpolationLinearVelocity(velocity);
    rb->setInterpolationAngularVelocity(angular);
    rb->clearForces();
    if (!solids.empty()) {
        rb->setFriction(shapes[solids[0]].desc.friction);
        rb->setRestitution(shapes[solids[0]].desc.restitution);
    }
    b.info.type = b.desc.type;
    b.info.trigger = false;
    ApplyInfo(b.info, layers);
    rb->setUserPointer(&b.info);
    UpdateFactors(b);
    UpdateDamping(b);
}

void WorldImpl::EnterWorld(uint32_t slot, const btTransform& pose, bool noSolids) {
    BodyRec& b = bodies[slot];
    b.info.body = slot;
    if (b.desc.type == BodyType::Kinematic && noSolids) {
        // A kinematic body without a shape touches nothing and nothing moves it: it stays out of the
        // simulation (and its broadphase), keeping its pose in the record. Animated ragdoll bones wait
        // like this, by the thousand, until their colliders are switched on.
        b.position = FromBt(pose.getOrigin());
        b.rotation = FromBt(pose.getRotation());
        if (b.hasOwnObjects) {
            ownObjectBodies.push_back(slot);  // its trigger volumes still follow it
            PlaceOwnObjects(b);
        }
        return;
    }
    btRigidBody* rb = b.rigid.get();
    world->addRigidBody(rb);
    UpdateGravity(b);  // after adding: Bullet resets gravity there
    rb->forceActivationState(ACTIVE_TAG);
    rb->setDeactivationTime(0);
    rb->setUserIndex3(-1);
    b.inWorld = true;
    if (b.hasOwnObjects) ownObjectBodies.push_back(slot);
    if (b.desc.type == BodyType::Dynamic) ListAdd(dynamicRigids, b.dynamicAt, rb);
}

// ---------------------------------------------------------------- joints

btQuaternion JointBasis(const Vector3& axis, const Vector3& swingAxis) {
    btVector3 x = ToBt(axis);
    if (x.length2() < 1e-12f) x = btVector3(1, 0, 0);
    x.normalize();
    btVector3 y = ToBt(swingAxis);
    y -= x * x.dot(y);
    if (y.length2() < 1e-12f) {
        btVector3 z;
        btPlaneSpace1(x, y, z);
    }
    y.normalize();
    btVector3 z = x.cross(y);
    btMatrix3x3 m(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    btQuaternion q;
    m.getRotation(q);
    return q;
}

void WorldImpl::DetachJoint(JointRec& j) {
    if (j.constraint && j.constraintInWorld) world->removeConstraint(j.constraint.get());
    j.constraintInWorld = false;
}

void WorldImpl::RemoveJointConstraint(JointRec& j) {
    DetachJoint(j);
    j.constraint.reset();
}

bool WorldImpl::JointFrames(const JointRec& j, btTransform& frameA, btTransform& frameB, btRigidBody*& rbB) {
    const BodyRec& a = bodies[j.desc.body.index];
    // A joint only acts on a body that simulates; on a static one it waits until that changes.
    if (a.desc.type == BodyType::Static || !a.inWorld || a.dirty) return false;
    frameA = a.comLocal.inverse() * btTransform(j.rotInA, ToBt(j.desc.anchor));
    rbB = &btTypedConstraint::getFixedBody();
    frameB = btTransform(j.rotInB, ToBt(j.desc.connectedAnchor));
    if (j.desc.connectedBody.valid()) {
        const BodyRec& b = bodies[j.desc.connectedBody.index];
        if (b.desc.type != BodyType::Static && b.inWorld && !b.dirty) {
            rbB = b.rigid.get();
            frameB = b.comLocal.inverse() * frameB;
        } else {
            frameB = BodyPose(b) * frameB;  // fixed to the world where the static body is
        }
    }
    return true;
}

void WorldImpl::RebuildJoint(uint32_t slot) {
    JointRec& j = joints[slot];
    DetachJoint(j);
    BodyRec& a = bodies[j.desc.body.index];
    btTransform frameA, frameB;
    btRigidBody* rbB = nullptr;
    if (!JointFrames(j, frameA, frameB, rbB)) {
        j.constraint.reset();
        return;
    }
    // The same two bodies (a ragdoll switched on or off rebuilds its bones): the constraint is framed
    // anew rather than made again.
    if (j.constraint && &j.constraint->getRigidBodyA() == a.rigid.get() && &j.constraint->getRigidBodyB() == rbB)
        j.constraint->setFrames(frameA, frameB);
    else
        j.constraint = std::make_unique<btGeneric6DofSpring2Constraint>(*a.rigid, *rbB, frameA, frameB, RO_XYZ);
    auto* c = j.constraint.get();
    c->setLinearLowerLimit(btVector3(0, 0, 0));
    c->setLinearUpperLimit(btVector3(0, 0, 0));
    const float d2r = kPi / 180.0f;
    // The middle axis of the XYZ order must stay inside +-90 degrees.
    float s1 = std::min(j.desc.swing1Limit, 89.0f) * d2r, s2 = std::min(j.desc.swing2Limit, 179.0f) * d2r;
    c->setAngularLowerLimit(btVector3(j.desc.lowTwistLimit * d2r, -s1, -s2));
    c->setAngularUpperLimit(btVector3(j.desc.highTwistLimit * d2r, s1, s2));
    world->addConstraint(c, !j.desc.enableCollision);
    j.constraintInWorld = true;
}

// ---------------------------------------------------------------- step

void WorldImpl::Step(float dt) {
    Flush();
    if (dt != dragDt) {
        dragDt = dt;
        for (uint32_t slot : movingBodies) UpdateDamping(bodies[slot]);
    }
    if (interpolating > 0)
        for (uint32_t slot : movingBodies) {
            BodyRec& b = bodies[slot];
            if (!b.desc.interpolate) continue;
            btTransform pose = BodyPose(b);
            b.prevPosition = FromBt(pose.getOrigin());
            b.prevRotation = FromBt(pose.getRotation());
        }
    for (uint32_t slot : queuedBodies) {
        BodyRec& b = bodies[slot];
        b.queued = false;
        if (!b.alive || !b.rigid || !b.inWorld) {
            // Out of the simulation: a move just places the record.
            if (b.alive && b.hasMovePosition) b.position = b.movePosition;
            if (b.alive && b.hasMoveRotation) b.rotation = b.moveRotation;
            b.hasMovePosition = b.hasMoveRotation = false;
            if (b.alive && b.hasOwnObjects) PlaceOwnObjects(b);
            continue;
        }
        btRigidBody* rb = b.rigid.get();
        if (b.hasMovePosition || b.hasMoveRotation) {
            btTransform pose = b.hasMovePosition && b.hasMoveRotation ? btTransform() : BodyPose(b);
            if (b.hasMovePosition) pose.setOrigin(ToBt(b.movePosition));
            if (b.hasMoveRotation) pose.setRotation(ToBt(b.moveRotation));
            const bool swept = b.hasMovePosition && !rb->isKinematicObject();
            b.hasMovePosition = b.hasMoveRotation = false;
            btTransform target = b.comIdentity ? pose : pose * b.comLocal;
            if (swept) target = SweptMove(b, rb->getWorldTransform(), target);
            rb->setWorldTransform(target);
            // A kinematic body keeps its previous interpolation pose, from which Bullet derives the
            // velocity it pushes with; a dynamic one is simply placed.
            if (!rb->isKinematicObject()) rb->setInterpolationWorldTransform(rb->getWorldTransform());
            rb->activate(true);
            if (b.hasOwnObjects) PlaceOwnObjects(b);
        }
        if (b.pendingAngularAccel != Vector3()) {
            rb->setAngularVelocity(rb->getAngularVelocity() + ToBt(b.pendingAngularAccel * dt) * rb->getAngularFactor());
            b.pendingAngularAccel = Vector3();
            rb->activate(true);
        }
    }
    queuedBodies.clear();
    // What the awake bodies bring into the step, for the contacts' relative velocities.
    preLinear.clear();
    preAngular.clear();
    preCom.clear();
    for (btRigidBody* rb : dynamicRigids) {
        if (!rb->isActive()) {
            rb->setUserIndex3(-1);
            continue;
        }
        rb->setUserIndex3(int(preLinear.size()));
        preLinear.push_back(rb->getLinearVelocity());
        preAngular.push_back(rb->getAngularVelocity());
        preCom.push_back(rb->getCenterOfMassPosition());
    }
    world->stepSimulation(dt, 0, dt);
    for (uint32_t slot : ownObjectBodies) PlaceOwnObjects(bodies[slot]);
    ++steps;
    CollectEvents();
}

namespace {

// Surfaces whose normal is within 45 degrees of straight up count as ground.
constexpr btScalar kGroundNormalY = 0.7071f;

// The closest static, solid wall a swept shape meets while moving into it. Surfaces it touches or
// leaves (the ground under a figure walking along it) are not in the way.
struct StaticSweep : btCollisionWorld::ClosestConvexResultCallback {
    StaticSweep(const ObjectInfo& self, const btVector3& from, const btVector3& to)
        : ClosestConvexResultCallback(from, to), self(self), motion(to - from) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* info = static_cast<const ObjectInfo*>(o->getUserPointer());
        return info && info->body != self.body && !info->trigger && info->type == BodyType::Static &&
               (self.collides & info->layers) != 0;
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        if (n.dot(motion) >= -1e-6f * motion.length()) return 1;
        // Ground-like surfaces (a lip of the floor, a ramp) are left to the contacts to ride over.
        if (n.normalized().y() > kGroundNormalY) return 1;
        return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const ObjectInfo& self;
    btVector3 motion;
};

}  // namespace

btTransform WorldImpl::SweptMove(const BodyRec& b, const btTransform& from, const btTransform& to) const {
    const btCollisionShape* shape = b.rigid->getCollisionShape();
    if (!shape || !shape->isConvex() || b.info.collides == 0) return to;
    const auto* convex = static_cast<const btConvexShape*>(shape);
    constexpr btScalar kSkin = 0.001f;  // left between the body and the surface: touching, not inside
    btTransform start = from;
    btTransform end = to;
    // The move, then what is left of it along the surface met, then along a second one (a corner).
    for (int pass = 0; pass < 3; ++pass) {
        btVector3 motion = end.getOrigin() - start.getOrigin();
        if (motion.length2() < 1e-12f) return end;
        StaticSweep hit(b.info, start.getOrigin(), end.getOrigin());
        world->convexSweepTest(convex, start, end, hit);
        if (!hit.hasHit()) return end;
        btVector3 n = hit.m_hitNormalWorld.safeNormalize();
        btVector3 reached = start.getOrigin() + motion * hit.m_closestHitFraction + n * kSkin;
        btVector3 rest = motion * (1 - hit.m_closestHitFraction);
        rest -= n * rest.dot(n);
        start = btTransform(end.getBasis(), reached);
        end = btTransform(end.getBasis(), reached + rest);
        if (pass == 2) return start;
    }
    return start;
}

Vector3 WorldImpl::PointVelocity(const BodyRec& b, const Vector3& p) const {
    if (b.desc.type == BodyType::Static || !b.rigid || !b.inWorld) return {};
    if (b.desc.type == BodyType::Kinematic) {
        // Bullet derived this step's velocity from the kinematic move.
        btVector3 com = b.rigid->getCenterOfMassPosition();
        return FromBt(b.rigid->getLinearVelocity() + b.rigid->getAngularVelocity().cross(ToBt(p) - com));
    }
    int i = b.rigid->getUserIndex3();
    if (i < 0 || size_t(i) >= preLinear.size()) return {};  // asleep as the step began
    return FromBt(preLinear[size_t(i)] + preAngular[size_t(i)].cross(ToBt(p) - preCom[size_t(i)]));
}

void WorldImpl::CollectEvents() {
    contactEvents.clear();
    contactPoints.clear();
    triggerEvents.clear();
    GatherContacts();
    // Pairs in key order, each pair's points in the order Bullet gave them.
    std::sort(rawContacts.begin(), rawContacts.end(), [](const RawContact& a, const RawContact& b) {
        if (!(a.key == b.key)) return a.key < b.key;
        return a.order < b.order;
    });
    MatchPairs();
}

void WorldImpl::GatherContacts() {
    std::vector<RawContact>& raw = rawContacts;
    raw.clear();
    rawPoints.clear();
    const int n = dispatcher->getNumManifolds();
    for (int m = 0; m < n; ++m) {
        btPersistentManifold* man = dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* o0 = man->getBody0();
        const btCollisionObject* o1 = man->getBody1();
        auto* i0 = static_cast<const ObjectInfo*>(o0->getUserPointer());
        auto* i1 = static_cast<const ObjectInfo*>(o1->getUserPointer());
        if (!i0 || !i1) continue;
        if (!o0->isActive() && !o1->isActive()) {
            // Bullet did not look at a pair of sleeping bodies: it still touches, quietly.
            if (man->getNumContacts() == 0) continue;
            const btManifoldPoint& cp = man->getContactPoint(0);
            uint32_t s0 = ShapeOfObject(o0, cp.m_index0), s1 = ShapeOfObject(o1, cp.m_index1);
            if (s0 == ~0u || s1 == ~0u) continue;
            ShapeId h0 = ShapeHandle(s0), h1 = ShapeHandle(s1);
            RawContact r;
            r.key = h0 < h1 ? PairKey{h0, h1} : PairKey{h1, h0};
            r.order = uint32_t(raw.size());
            r.trigger = i0->trigger || i1->trigger;
            r.quiet = true;
            raw.push_back(r);
            rawPoints.emplace_back();
            continue;
        }
        for (int p = 0; p < man->getNumContacts(); ++p) {
            const btManifoldPoint& cp = man->getContactPoint(p);
            if (cp.getDistance() > settings.contactOffset) continue;
            uint32_t s0 = ShapeOfObject(o0, cp.m_index0), s1 = ShapeOfObject(o1, cp.m_index1);
            if (s0 == ~0u || s1 == ~0u) continue;
            int l0 = shapes[s0].desc.layer, l1 = shapes[s1].desc.layer;
            if (!(layerMatrix[l0] & (1u << l1))) continue;  // compound children on layers that ignore each other
            RawContact r;
            r.trigger = i0->trigger || i1->trigger;
            r.quiet = false;
            r.order = uint32_t(raw.size());
            ShapeId h0 = ShapeHandle(s0), h1 = ShapeHandle(s1);
            if (h0 < h1) {
                r.key = {h0, h1};
                rawPoints.push_back({FromBt(cp.getPositionWorldOnB()), FromBt(cp.m_normalWorldOnB), float(cp.getDistance())});
            } else {
                r.key = {h1, h0};
                rawPoints.push_back({FromBt(cp.getPositionWorldOnA()), FromBt(-cp.m_normalWorldOnB), float(cp.getDistance())});
            }
            raw.push_back(r);
        }
    }
}

bool WorldImpl::ShapeLive(ShapeId id) const {
    const ShapeRec& s = shapes[id.index];
    return s.alive && s.generation == id.generation && s.enabled;
}

void WorldImpl::AddTriggerEvent(const PairKey& key, TriggerPhase phase) {
    const ShapeRec& a = shapes[key.a.index];
    const ShapeRec& b = shapes[key.b.index];
    const bool aIsTrigger = a.desc.isTrigger;
    const ShapeRec& t = aIsTrigger ? a : b;
    const ShapeRec& o = aIsTrigger ? b : a;
    TriggerEvent e;
    e.phase = phase;
    e.trigger = aIsTrigger ? key.a : key.b;
    e.other = aIsTrigger ? key.b : key.a;
    e.triggerBody = BodyHandle(t.body);
    e.otherBody = BodyHandle(o.body);
    e.triggerUser = t.desc.userData;
    e.otherUser = o.desc.userData;
    triggerEvents.push_back(e);
}

ContactEvent& WorldImpl::AddContactEvent(const PairKey& key, ContactPhase phase) {
    const ShapeRec& a = shapes[key.a.index];
    const ShapeRec& b = shapes[key.b.index];
    ContactEvent e;
    e.phase = phase;
    e.shapeA = key.a;
    e.shapeB = key.b;
    e.bodyA = BodyHandle(a.body);
    e.bodyB = BodyHandle(b.body);
    e.userA = a.desc.userData;
    e.userB = b.desc.userData;
    e.firstPoint = uint32_t(contactPoints.size());
    contactEvents.push_back(e);
    return contactEvents.back();
}

void WorldImpl::MatchPairs() {
    // One walk over this step's pairs and the last step's, both in key order: new pairs begin, those in
    // both stay, those only in the last step's end.
    const std::vector<RawContact>& raw = rawContacts;
    std::vector<LivePair>& current = scratchPairs;
    current.clear();
    size_t prev = 0;
    auto emitExit = [&](const LivePair& lp) {
        // A pair whose shape went away or was disabled ends silently, as the game expects.
        if (!ShapeLive(lp.key.a) || !ShapeLive(lp.key.b)) return;
        if (lp.trigger) AddTriggerEvent(lp.key, TriggerPhase::Exit);
        else AddContactEvent(lp.key, ContactPhase::Exit);
    };
    for (size_t i = 0; i < raw.size();) {
        size_t end = i;
        while (end < raw.size() && raw[end].key == raw[i].key) ++end;
        const PairKey key = raw[i].key;
        while (prev < livePairs.size() && livePairs[prev].key < key) emitExit(livePairs[prev++]);
        bool persisted = prev < livePairs.size() && livePairs[prev].key == key;
        if (persisted) ++prev;
        const bool trigger = raw[i].trigger;
        current.push_back({key, trigger});
        bool quiet = true;
        for (size_t k = i; k < end && quiet; ++k) quiet = raw[k].quiet;
        if (quiet) {
            // Sleeping pairs send no stay events (a pair that was not touching before stays silent too).
            i = end;
            continue;
        }
        if (trigger) {
            AddTriggerEvent(key, persisted ? TriggerPhase::Stay : TriggerPhase::Enter);
        } else {
            ContactEvent& e = AddContactEvent(key, persisted ? ContactPhase::Persist : ContactPhase::Begin);
            Vector3 mid;
            for (size_t k = i; k < end; ++k) {
                if (raw[k].quiet) continue;
                const ContactPoint& point = rawPoints[raw[k].order];
                contactPoints.push_back(point);
                mid += point.point;
            }
            e.pointCount = uint32_t(contactPoints.size() - e.firstPoint);
            mid /= float(e.pointCount);
            e.relativeVelocity = PointVelocity(bodies[shapes[key.a.index].body], mid) -
                                 PointVelocity(bodies[shapes[key.b.index].body], mid);
        }
        i = end;
    }
    while (prev < livePairs.size()) emitExit(livePairs[prev++]);
    livePairs.swap(current);
}

// ---------------------------------------------------------------- helpers

Vector3 WorldImpl::ClosestPoint(const BodyRec& b, const Vector3& p) const {
    btTransform pose = BodyPose(b);
    bool any = false;
    Vector3 best;
    float bestD = 0;
    for (uint32_t slot : b.shapes) {
        const ShapeRec& s = shapes[slot];
        if (!s.enabled || s.desc.isTrigger || s.desc.type == ShapeType::Mesh) continue;
        Vector3 c = ClosestPointOnShape(s.desc, pose * LocalPose(s.desc), p);
        float d = (c - p).SqrMagnitude();
        if (!any || d < bestD) any = true, best = c, bestD = d;
    }
    if (any) return best;
    return FromBt(pose * b.comLocal.getOrigin());
}

}  // namespace platform::physics::detail
