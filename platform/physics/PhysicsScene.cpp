#include "platform/physics/PhysicsScene.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"

namespace platform {

using namespace physics;

namespace {

std::string PathOf(const Component* c) {
    return c->transform() ? c->transform()->GetPath() : std::string("<detached>");
}

bool Near(const Vector3& a, const Vector3& b, float tolerance) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}

bool NearRotation(const Quaternion& a, const Quaternion& b) { return std::fabs(Quaternion::Dot(a, b)) > 1.0f - 1e-7f; }

// Placement differences below these come from float rounding when a body and its child colliders move
// together; rebuilding the shape for them would only cost time.
bool SameShape(const ShapeDesc& a, const ShapeDesc& b) {
    float scale = std::max({1.0f, std::fabs(a.center.x), std::fabs(a.center.y), std::fabs(a.center.z)});
    return a.type == b.type && a.isTrigger == b.isTrigger && a.layer == b.layer && a.mesh == b.mesh &&
           a.direction == b.direction && a.radius == b.radius && a.height == b.height && a.size == b.size &&
           Near(a.center, b.center, 1e-5f * scale) && NearRotation(a.rotation, b.rotation) &&
           Near(a.scale, b.scale, 1e-6f * std::max({1.0f, std::fabs(a.scale.x), std::fabs(a.scale.y), std::fabs(a.scale.z)}));
}

// World placement of a transform in one walk up its parents (Transform's own getters walk the chain
// again for every level), with the same arithmetic so the results are identical.
struct Pose {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
};

Pose WorldPose(const Transform* t) {
    if (!t->parent()) return {t->localPosition(), t->localRotation(), t->localScale()};
    Pose p = WorldPose(t->parent());
    return {p.position + p.rotation * Vector3::Scale(p.scale, t->localPosition()), p.rotation * t->localRotation(),
            Vector3::Scale(p.scale, t->localScale())};
}

}  // namespace

template <class T>
void PhysicsScene::SwapRemove(std::vector<T*>& list, T* item) {
    int i = item->index_;
    if (i < 0 || size_t(i) >= list.size() || list[size_t(i)] != item) return;
    list[size_t(i)] = list.back();
    list[size_t(i)]->index_ = i;
    list.pop_back();
    item->index_ = -1;
}

PhysicsScene::PhysicsScene() = default;

PhysicsScene::~PhysicsScene() {
    // Components outlive the system when the engine tears down: let them forget it.
    for (Rigidbody* rb : rigidbodies_) {
        rb->scene_ = nullptr;
        rb->index_ = -1;
        rb->colliders_.clear();
    }
    for (Collider* c : colliders_) {
        c->scene_ = nullptr;
        c->attached_ = nullptr;
        c->index_ = -1;
    }
    for (CharacterJoint* j : joints_) {
        j->scene_ = nullptr;
        j->index_ = -1;
    }
}

PhysicsScene* PhysicsScene::Find() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<PhysicsScene>() : nullptr;
}

PhysicsScene& PhysicsScene::Instance() {
    if (PhysicsScene* p = Find()) return *p;
    Engine* e = Engine::Current();
    if (!e) throw std::logic_error("PhysicsScene: physics components and queries need a running Engine");
    return *static_cast<PhysicsScene*>(e->AddSystem(std::make_unique<PhysicsScene>()));
}

uint64_t PhysicsScene::PlacementStamp(const Transform* t) {
    uint64_t s = 0;
    for (; t; t = t->parent()) s += uint64_t(t->changeCount()) + 1;  // +1 per level: depth changes count too
    return s;
}

bool PhysicsScene::Parkable(const Rigidbody* rb) { return rb->isKinematic_ && rb->colliders_.empty(); }

void PhysicsScene::Unpark(Rigidbody* rb) {
    if (!rb->parked_ || rb->scene_ != this) return;
    rb->parked_ = false;
    const Pose pose = WorldPose(rb->tf_);
    world_.SetPose(rb->body_, pose.position, pose.rotation);
    // Synced again at the next step all the same: the transform may still move before it (the
    // animation pass of this frame), and the body must start the step from there.
    rb->stamp_ = ~0ull;
}

void PhysicsScene::UnparkJointed(Rigidbody* rb) {
    // A joint to a body that stays out of the simulation holds on where that body's record says.
    if (auto* j = rb->GetComponent<CharacterJoint>())
        if (Rigidbody* other = j->connectedBody_.get()) Unpark(other);
    for (Transform* child : rb->tf_->children())
        if (auto* j = child->gameObject()->GetComponent<CharacterJoint>(); j && j->connectedBody_.get() == rb)
            if (auto* other = child->gameObject()->GetComponent<Rigidbody>()) Unpark(other);
}

void PhysicsScene::SetDynamic(Rigidbody* rb, bool dynamic) {
    layoutChanged_ = true;
    if (dynamic) {
        Unpark(rb);
        UnparkJointed(rb);
    }
    auto it = std::find(dynamic_.begin(), dynamic_.end(), rb);
    if (dynamic && it == dynamic_.end()) dynamic_.push_back(rb);
    if (!dynamic && it != dynamic_.end()) {
        *it = dynamic_.back();
        dynamic_.pop_back();
    }
}

Collider* PhysicsScene::ColliderOf(ShapeId shape) const {
    if (!world_.IsValid(shape)) return nullptr;
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(world_.GetShape(shape).userData));
}

// ---------------------------------------------------------------- rigidbodies

namespace {

// The simulated Rigidbody that a collider on `go` belongs to: on it or its nearest parent.
Rigidbody* NearestBody(const GameObject* go) {
    for (const Transform* t = go->transform(); t; t = t->parent()) {
        Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>();
        if (rb && rb->bodyId().valid() && rb->isActiveAndEnabled()) return rb;
    }
    return nullptr;
}

}  // namespace

void PhysicsScene::Register(Rigidbody* rb) {
    if (rb->scene_) return;
    layoutChanged_ = bodiesAdded_ = true;
    Transform* t = rb->transform();
    rb->tf_ = t;
    const Pose pose = WorldPose(t);
    BodyDesc d;
    d.type = rb->isKinematic_ ? BodyType::Kinematic : BodyType::Dynamic;
    d.position = pose.position;
    d.rotation = pose.rotation;
    d.mass = rb->mass_;
    d.drag = rb->drag_;
    d.angularDrag = rb->angularDrag_;
    d.useGravity = rb->useGravity_;
    d.constraints = static_cast<uint32_t>(rb->constraints_);
    d.interpolate = rb->interpolation_ != RigidbodyInterpolation::None;
    d.userData = reinterpret_cast<uintptr_t>(rb);
    try {
        rb->body_ = world_.CreateBody(d);
    } catch (const std::invalid_argument& e) {
        Log::Error("Rigidbody on " + PathOf(rb) + " is not simulated: " + e.what());
        return;
    }
    rb->scene_ = this;
    rb->index_ = int(rigidbodies_.size());
    rigidbodies_.push_back(rb);
    if (!rb->isKinematic_) dynamic_.push_back(rb);
    rb->stamp_ = PlacementStamp(t);
    rb->awake_ = true;
    if (rb->velocity_ != Vector3()) world_.SetVelocity(rb->body_, rb->velocity_);
    if (rb->angularVelocity_ != Vector3()) world_.SetAngularVelocity(rb->body_, rb->angularVelocity_);

    // Colliders below that were static or on a body further up now move with this one. Only those this
    // scene already simulates can be concerned (a copy waking top down has none yet below its bodies).
    static thread_local std::vector<Collider*> below;
    below.clear();
    RegisteredCollidersBelow(rb->gameObject(), below);
    for (Collider* c : below) {
        if (c->scene_ != this || !c->JoinsRigidbody() || c->attached_ == rb) continue;
        if (NearestBody(c->gameObject()) != rb) continue;
        Detach(c);
        Attach(c);
    }
    pendingJoints_ = true;
    CreatePendingJoints();
}

void PhysicsScene::RegisteredCollidersBelow(const GameObject* go, std::vector<Collider*>& out) const {
    // The object's components, then its children's, depth first (the order of GetComponentsInChildren,
    // inactive objects included); the type is told from the reflection, cheaper than a dynamic_cast.
    const TypeInfo& collider = Collider::StaticType();
    for (const auto& comp : go->components())
        if (comp->GetType().IsA(collider))
            if (auto* c = static_cast<Collider*>(comp.get()); c->scene_ == this) out.push_back(c);
    for (const Transform* child : go->transform()->children()) RegisteredCollidersBelow(child->gameObject(), out);
}

void PhysicsScene::Unregister(Rigidbody* rb) {
    if (rb->scene_ != this) return;
    layoutChanged_ = true;
    rb->velocity_ = world_.Velocity(rb->body_);
    rb->angularVelocity_ = world_.AngularVelocity(rb->body_);
    std::vector<Collider*> attached;
    attached.swap(rb->colliders_);
    world_.DestroyBody(rb->body_);  // with the shapes and joints on it
    rb->body_ = {};
    SwapRemove(rigidbodies_, rb);
    SetDynamic(rb, false);
    rb->scene_ = nullptr;
    for (Collider* c : attached) {
        c->shape_ = {};
        c->attached_ = nullptr;
        Attach(c);  // to a body further up, or as static geometry
    }
    jointsStale_ = !joints_.empty();  // joints on the body went with it: found at the next sync
}

// ---------------------------------------------------------------- colliders

void PhysicsScene::Register(Collider* c) {
    if (c->scene_) return;
    c->scene_ = this;
    c->index_ = int(colliders_.size());
    colliders_.push_back(c);
    Attach(c);
}

void PhysicsScene::Unregister(Collider* c) {
    if (c->scene_ != this) return;
    Detach(c);
    if (auto* mc = dynamic_cast<MeshCollider*>(c); mc && world_.IsValid(mc->mesh_)) world_.DestroyMesh(mc->mesh_);
    SwapRemove(colliders_, c);
    c->scene_ = nullptr;
}

void PhysicsScene::Refresh(Collider* c) {
    if (c->scene_ != this) return;
    Detach(c);
    if (auto* mc = dynamic_cast<MeshCollider*>(c); mc && world_.IsValid(mc->mesh_)) {
        world_.DestroyMesh(mc->mesh_);
        mc->mesh_ = {};
    }
    Attach(c);
}

void PhysicsScene::MakeShapeDesc(const Collider* c, ShapeDesc& d) {
    if (auto* mc = dynamic_cast<const MeshCollider*>(c); mc && !world_.IsValid(mc->mesh_))
        const_cast<MeshCollider*>(mc)->mesh_ = world_.CreateMesh(mc->vertices_, mc->triangles_);
    c->FillShape(d);
    const Pose pose = WorldPose(c->tf_);
    Vector3 offset = d.type == ShapeType::Mesh ? Vector3() : Vector3::Scale(pose.scale, c->center_);
    d.scale = pose.scale;
    if (c->attached_ && c->attached_->tf_ != c->tf_) {
        const Pose body = WorldPose(c->attached_->tf_);
        Quaternion inv = Quaternion::Inverse(body.rotation);
        d.center = inv * (pose.position + pose.rotation * offset - body.position);
        d.rotation = (inv * pose.rotation).Normalized();
    } else {
        d.center = offset;  // on the body's own object, or the collider's own static body
        d.rotation = Quaternion();
    }
    d.isTrigger = c->isTrigger_;
    d.layer = c->gameObject()->layer;
    d.userData = reinterpret_cast<uintptr_t>(c);
}

void PhysicsScene::Attach(Collider* c) {
    layoutChanged_ = followersStale_ = true;
    // A mesh collider without triangles yet (added, data to follow) has nothing to simulate.
    if (auto* mc = dynamic_cast<MeshCollider*>(c); mc && mc->triangles_.empty()) return;
    Rigidbody* rb = c->JoinsRigidbody() ? NearestBody(c->gameObject()) : nullptr;
    c->tf_ = c->transform();
    c->parent_ = c->tf_->parent();
    c->attached_ = rb;
    c->stamp_ = PlacementStamp(c->tf_);
    c->layer_ = c->gameObject()->layer;
    try {
        ShapeDesc d;
        MakeShapeDesc(c, d);
        if (rb) {
            Unpark(rb);  // it takes part in the simulation again, from where its transform is
            c->shape_ = world_.AddShape(rb->body_, d);
            rb->colliders_.push_back(c);
        } else {
            BodyDesc bd;
            bd.type = BodyType::Static;
            Pose pose = WorldPose(c->tf_);
            bd.position = pose.position;
            bd.rotation = pose.rotation;
            c->staticBody_ = world_.CreateBody(bd);
            c->shape_ = world_.AddShape(c->staticBody_, d);
        }
        c->scale_ = d.scale;
    } catch (const std::invalid_argument& e) {
        Log::Error(c->GetType().name + " on " + PathOf(c) + " is not simulated: " + e.what());
        if (c->staticBody_.valid()) world_.DestroyBody(c->staticBody_);
        c->staticBody_ = {};
        c->shape_ = {};
        c->attached_ = nullptr;
    }
}

void PhysicsScene::Detach(Collider* c) {
    layoutChanged_ = followersStale_ = true;
    if (c->staticBody_.valid()) {
        if (world_.IsValid(c->staticBody_)) world_.DestroyBody(c->staticBody_);
    } else if (world_.IsValid(c->shape_)) {
        world_.RemoveShape(c->shape_);
    }
    if (Rigidbody* rb = c->attached_) {
        auto& list = rb->colliders_;
        list.erase(std::remove(list.begin(), list.end(), c), list.end());
    }
    c->staticBody_ = {};
    c->shape_ = {};
    c->attached_ = nullptr;
}

void PhysicsScene::UpdateShape(Collider* c) {
    if (!world_.IsValid(c->shape_)) return;
    try {
        ShapeDesc d;
        MakeShapeDesc(c, d);
        c->scale_ = d.scale;
        if (c->staticBody_.valid()) {
            Pose pose = WorldPose(c->tf_);
            if (pose.position != world_.Position(c->staticBody_) || !NearRotation(pose.rotation, world_.Rotation(c->staticBody_)))
                world_.SetPose(c->staticBody_, pose.position, pose.rotation);
        }
        if (!SameShape(d, world_.GetShape(c->shape_))) world_.SetShape(c->shape_, d);
    } catch (const std::invalid_argument& e) {
        Log::Error(c->GetType().name + " on " + PathOf(c) + ": " + e.what());
    }
}

// ---------------------------------------------------------------- joints

void PhysicsScene::Register(CharacterJoint* j) {
    if (j->scene_) return;
    j->scene_ = this;
    j->index_ = int(joints_.size());
    joints_.push_back(j);
    TryCreateJoint(j);
}

void PhysicsScene::Unregister(CharacterJoint* j) {
    if (j->scene_ != this) return;
    DropJoint(j);
    pendingList_.erase(std::remove(pendingList_.begin(), pendingList_.end(), j), pendingList_.end());
    SwapRemove(joints_, j);
    j->scene_ = nullptr;
}

void PhysicsScene::Refresh(CharacterJoint* j) {
    if (j->scene_ != this) return;
    DropJoint(j);
    TryCreateJoint(j);
}

void PhysicsScene::DropJoint(CharacterJoint* j) {
    if (world_.IsValid(j->joint_)) world_.DestroyJoint(j->joint_);
    j->joint_ = {};
}

void PhysicsScene::TryCreateJoint(CharacterJoint* j) {
    Rigidbody* rb = j->GetComponent<Rigidbody>();
    if (!rb || rb->scene_ != this) {
        MarkPending(j);  // made once the body is simulated
        return;
    }
    CharacterJointDesc d;
    d.body = rb->body_;
    if (Rigidbody* other = j->connectedBody_.get()) {
        if (other->scene_ != this) {
            MarkPending(j);
            return;
        }
        d.connectedBody = other->body_;
    }
    // A connected body that was destroyed leaves the joint fixed to the world, where it is now.
    d.anchor = j->anchor_;
    d.connectedAnchor = j->connectedAnchor_;
    d.autoConfigureConnectedAnchor = j->autoConfigureConnectedAnchor_ || (j->connectedBody_.IsDangling() && j->wasConnected_);
    d.axis = j->axis_;
    d.swingAxis = j->swingAxis_;
    d.lowTwistLimit = j->lowTwistLimit_.limit;
    d.highTwistLimit = j->highTwistLimit_.limit;
    d.swing1Limit = j->swing1Limit_.limit;
    d.swing2Limit = j->swing2Limit_.limit;
    d.enableCollision = j->enableCollision_;
    try {
        j->joint_ = world_.CreateCharacterJoint(d);
        j->connectedAnchor_ = world_.GetJoint(j->joint_).connectedAnchor;
        j->wasConnected_ = d.connectedBody.valid();
    } catch (const std::invalid_argument& e) {
        Log::Error("CharacterJoint on " + PathOf(j) + " is not simulated: " + e.what());
    }
}

void PhysicsScene::MarkPending(CharacterJoint* j) {
    pendingJoints_ = true;
    if (std::find(pendingList_.begin(), pendingList_.end(), j) == pendingList_.end()) pendingList_.push_back(j);
}

void PhysicsScene::CreatePendingJoints() {
    if (jointsStale_) {
        jointsStale_ = false;
        for (CharacterJoint* j : joints_)
            if (j->joint_.valid() && !world_.IsValid(j->joint_)) {
                j->joint_ = {};
                MarkPending(j);
            }
    }
    if (!pendingJoints_) return;
    pendingJoints_ = false;
    // Only the joints still waiting for a body are tried again, not every joint of the scene.
    static thread_local std::vector<CharacterJoint*> waiting;
    waiting.clear();
    waiting.swap(pendingList_);
    for (CharacterJoint* j : waiting)
        if (j->scene_ == this && !j->joint_.valid()) TryCreateJoint(j);
    waiting.clear();
}

// ---------------------------------------------------------------- step

void PhysicsScene::Sync(bool stepsNext) {
    // Nothing placed anew, no layer changed and no body or collider came, went or changed since the last
    // pass: every body and shape is where its transform says, so the scan would find nothing.
    if (!layoutChanged_ && Transform::placementChanges() == seenPlacements_ && LayerValue::changes() == seenLayers_) {
        CreatePendingJoints();
        return;
    }
    layoutChanged_ = false;
    // Layers are read only when some layer changed somewhere (a read per object is a cache miss each).
    // A body registered since the last pass compares the layer it last saw (perhaps long ago) too.
    const bool layersChanged = LayerValue::changes() != seenLayers_;
    const bool readBodyLayers = layersChanged || bodiesAdded_;
    bodiesAdded_ = false;
    ++pass_;
    // Mostly a scan of scattered transforms that did not change: fetch ahead to hide the misses.
    const size_t n = rigidbodies_.size();
    for (size_t i = 0; i < n; ++i) {
        if (i + 16 < n) __builtin_prefetch(rigidbodies_[i + 16]);
        if (i + 8 < n) {
            const char* t = reinterpret_cast<const char*>(rigidbodies_[i + 8]->tf_);
            __builtin_prefetch(t);
            __builtin_prefetch(t + 64);
        }
        Rigidbody* rb = rigidbodies_[i];
        if (Parkable(rb)) {
            // Kinematic and without colliders (an animated ragdoll bone): nothing in the simulation
            // touches it, so its record waits and is placed when it takes part again.
            rb->parked_ = true;
            rb->pass_ = 0;
            continue;
        }
        if (rb->parked_) Unpark(rb);
        const Transform* t = rb->tf_;
        const Transform* parentTf = t->parent();
        // A body under another body (ragdoll bones, usually listed after their parent) builds on the
        // parent's result of this pass instead of walking the whole chain again.
        Rigidbody* parent = nullptr;
        if (parentTf) {
            int pi = rb->parentIndex_;
            bool known = pi >= 0 ? size_t(pi) < n && rigidbodies_[size_t(pi)]->tf_ == parentTf : rb->parentChecked_ == parentTf;
            if (!known) {
                Rigidbody* found = parentTf->gameObject()->GetComponent<Rigidbody>();
                pi = found && found->scene_ == this ? found->index_ : -1;
                rb->parentIndex_ = pi;
                rb->parentChecked_ = parentTf;
            }
            if (pi >= 0 && rigidbodies_[size_t(pi)]->pass_ == pass_) parent = rigidbodies_[size_t(pi)];
        }
        uint64_t s = parent ? parent->stamp_ + t->changeCount() + 1 : PlacementStamp(t);
        rb->pass_ = pass_;
        rb->passPose_ = false;
        if (s != rb->stamp_) {
            rb->stamp_ = s;
            // Written straight into the body's fields: a pose built on the stack and copied over them
            // costs a stalled load per body (the copy reads across the stores that built it).
            if (parent && parent->passPose_) {
                rb->passPosition_ =
                    parent->passPosition_ + parent->passRotation_ * Vector3::Scale(parent->passScale_, t->localPosition());
                rb->passRotation_ = parent->passRotation_ * t->localRotation();
                rb->passScale_ = Vector3::Scale(parent->passScale_, t->localScale());
            } else {
                const Pose pose = WorldPose(t);
                rb->passPosition_ = pose.position;
                rb->passRotation_ = pose.rotation;
                rb->passScale_ = pose.scale;
            }
            rb->passPose_ = true;
            // A change of scale alone (a figure growing) also changes the stamp; placing the body where
            // it already is would only throw away the position and rotation moves asked for this step
            // (FollowPose keeps them).
            world_.FollowPose(rb->body_, rb->passPosition_, rb->passRotation_, rb->isKinematic_, stepsNext);
            rb->awake_ = true;
        }
        // Colliders on the body's own object move with it; only a new scale or layer changes them.
        const int layer = readBodyLayers ? int(rb->gameObject()->layer) : rb->ownLayer_;
        if ((rb->passPose_ && rb->passScale_ != rb->ownScale_) || layer != rb->ownLayer_) {
            rb->ownScale_ = rb->passPose_ ? rb->passScale_ : WorldPose(t).scale;
            rb->ownLayer_ = layer;
            for (Collider* c : rb->colliders_)
                if (c->tf_ == rb->tf_ && (c->scale_ != rb->ownScale_ || c->layer_ != layer)) {
                    c->layer_ = layer;
                    UpdateShape(c);
                }
        }
    }
    // Static colliders and those on child objects of their body follow their own transform. The list of
    // them keeps the order of the collider list and is made again when colliders came, went or moved.
    if (followersStale_) {
        followersStale_ = false;
        followers_.clear();
        for (Collider* c : colliders_)
            if (c->tf_ && !(c->attached_ && c->attached_->tf_ == c->tf_)) followers_.push_back(c);
    }
    for (size_t i = 0; i < followers_.size(); ++i) {
        // A collider re-attached below keeps its place here for this pass (the others keep theirs).
        Collider* c = followers_[i];
        uint64_t s = PlacementStamp(c->tf_);
        const int layer = layersChanged ? int(c->gameObject()->layer) : c->layer_;
        if (s == c->stamp_ && layer == c->layer_) continue;
        if (c->tf_->parent() != c->parent_ && c->JoinsRigidbody() &&
            NearestBody(c->gameObject()) != c->attached_) {
            // Moved under another body (or out from under one): it belongs there now.
            Detach(c);
            Attach(c);
            continue;
        }
        c->parent_ = c->tf_->parent();
        c->stamp_ = s;
        c->layer_ = layer;
        UpdateShape(c);
    }
    seenPlacements_ = Transform::placementChanges();
    seenLayers_ = LayerValue::changes();
    CreatePendingJoints();
}

void PhysicsScene::WriteBack() {
    // Parents before children, so a child's world pose is set against its parent's new one.
    struct Item {
        int depth;
        int order;  // place in the list: equal depths keep it (a stable sort would need a buffer)
        Rigidbody* rb;
    };
    static thread_local std::vector<Item> items;
    items.clear();
    for (Rigidbody* rb : dynamic_) {
        if (rb->isKinematic_) continue;
        bool awake = !world_.IsSleeping(rb->body_);
        if (!awake && !rb->awake_) continue;  // asleep since before this step: nothing moved
        rb->awake_ = awake;
        int depth = 0;
        for (const Transform* t = rb->tf_->parent(); t; t = t->parent()) ++depth;
        items.push_back({depth, int(items.size()), rb});
    }
    std::sort(items.begin(), items.end(),
              [](const Item& a, const Item& b) { return a.depth != b.depth ? a.depth < b.depth : a.order < b.order; });
    for (const Item& it : items) {
        Rigidbody* rb = it.rb;
        rb->tf_->SetPositionAndRotation(world_.Position(rb->body_), world_.Rotation(rb->body_));
        rb->velocity_ = world_.Velocity(rb->body_);
        rb->angularVelocity_ = world_.AngularVelocity(rb->body_);
    }
    for (const Item& it : items) it.rb->stamp_ = PlacementStamp(it.rb->tf_);
}

namespace {

// In the order of the ContactCallback bits.
enum class Kind { CollisionEnter, CollisionStay, CollisionExit, TriggerEnter, TriggerStay, TriggerExit };
static_assert(1u << static_cast<int>(Kind::CollisionStay) == kCollisionStayCallback &&
              1u << static_cast<int>(Kind::TriggerExit) == kTriggerExitCallback);

struct Delivery {
    Ref<Behaviour> target;
    Ref<Collider> self, other;
    Kind kind;
    int collision;  // index into the collisions, for collision kinds
};

}  // namespace

void PhysicsScene::Dispatch() {
    if (dispatching_) return;
    // Buffers kept across steps; a collision's contact list keeps its capacity too.
    static thread_local std::vector<Collision> collisions;
    static thread_local std::vector<Ref<Rigidbody>> otherBodies;  // per collision: checked before each delivery
    static thread_local std::vector<Delivery> deliveries;
    size_t used = 0;
    otherBodies.clear();
    deliveries.clear();

    // Only behaviours whose class overrides the callback of this kind receive it.
    const TypeInfo& plainBehaviour = Behaviour::StaticType();
    auto addReceivers = [&](Collider* self, Collider* other, Kind kind, int collision) {
        const uint32_t bit = 1u << static_cast<int>(kind);
        GameObject* own = self->gameObject();
        GameObject* body = self->attached_ ? self->attached_->gameObject() : nullptr;
        for (GameObject* go : {own, body == own ? nullptr : body}) {
            if (!go) continue;
            for (const auto& comp : go->components()) {
                const TypeInfo& type = comp->GetType();
                // A class without its own reflection reads as Behaviour: it may override anything.
                if (!(type.contactCallbacks & bit) && &type != &plainBehaviour) continue;
                if (auto* b = dynamic_cast<Behaviour*>(comp.get())) deliveries.push_back({b, self, other, kind, collision});
            }
        }
    };

    const auto& points = world_.ContactPoints();
    for (const ContactEvent& e : world_.ContactEvents()) {
        auto* a = reinterpret_cast<Collider*>(static_cast<uintptr_t>(e.userA));
        auto* b = reinterpret_cast<Collider*>(static_cast<uintptr_t>(e.userB));
        if (!a || !b) continue;
        Kind kind = e.phase == ContactPhase::Begin     ? Kind::CollisionEnter
                    : e.phase == ContactPhase::Persist ? Kind::CollisionStay
                                                       : Kind::CollisionExit;
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? a : b;
            Collider* other = side == 0 ? b : a;
            float flip = side == 0 ? 1.0f : -1.0f;  // event normals push A out of B
            // The details are only gathered for a side that someone listens on.
            const size_t before = deliveries.size();
            addReceivers(self, other, kind, int(used));
            if (deliveries.size() == before) continue;
            if (used == collisions.size()) {
                // A pair's points come from Bullet manifolds of at most four: room for them at once.
                collisions.emplace_back();
                collisions.back().contacts.reserve(8);
            }
            Collision& c = collisions[used++];
            c.contacts.clear();
            c.collider = other;
            c.rigidbody = other->attached_;
            c.gameObject = other->gameObject();
            c.transform = other->attached_ ? other->attached_->transform() : other->transform();
            c.relativeVelocity = e.relativeVelocity * -flip;
            for (uint32_t i = 0; i < e.pointCount; ++i) {
                const physics::ContactPoint& p = points[e.firstPoint + i];
                c.contacts.push_back({p.point, p.normal * flip, self, other, p.separation});
            }
            otherBodies.emplace_back(other->attached_);
        }
    }
    for (const TriggerEvent& e : world_.TriggerEvents()) {
        auto* t = reinterpret_cast<Collider*>(static_cast<uintptr_t>(e.triggerUser));
        auto* o = reinterpret_cast<Collider*>(static_cast<uintptr_t>(e.otherUser));
        if (!t || !o) continue;
        Kind kind = e.phase == TriggerPhase::Enter  ? Kind::TriggerEnter
                    : e.phase == TriggerPhase::Stay ? Kind::TriggerStay
                                                    : Kind::TriggerExit;
        addReceivers(t, o, kind, -1);
        addReceivers(o, t, kind, -1);
    }

    // Handlers may destroy or disable anything: every delivery checks that its ends are still there.
    dispatching_ = true;
    try {
        for (Delivery& d : deliveries) {
            Behaviour* b = d.target.get();
            if (!b || !d.self || !d.other || !b->isActiveAndEnabled()) continue;
            Collider* other = d.other.get();
            switch (d.kind) {
                case Kind::CollisionEnter:
                case Kind::CollisionStay:
                case Kind::CollisionExit: {
                    Collision& c = collisions[size_t(d.collision)];
                    c.rigidbody = otherBodies[size_t(d.collision)].get();
                    if (d.kind == Kind::CollisionEnter) b->OnCollisionEnter(c);
                    else if (d.kind == Kind::CollisionStay) b->OnCollisionStay(c);
                    else b->OnCollisionExit(c);
                    break;
                }
                case Kind::TriggerEnter: b->OnTriggerEnter(other); break;
                case Kind::TriggerStay: b->OnTriggerStay(other); break;
                case Kind::TriggerExit: b->OnTriggerExit(other); break;
            }
        }
    } catch (...) {
        dispatching_ = false;
        deliveries.clear();
        throw;
    }
    dispatching_ = false;
    deliveries.clear();  // drop the Refs now rather than at the next step
}

void PhysicsScene::FixedStep(float dt) {
    Sync(true);
    world_.Step(dt);
    WriteBack();
    Dispatch();
}

}  // namespace platform
