#pragma once
// The physics system of the engine loop: keeps the physics server in step with the scene's
// Rigidbody, Collider and CharacterJoint components and delivers contact and trigger callbacks.
#include <memory>
#include <vector>

#include "platform/physics/Collision.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/scene/Engine.h"

namespace platform {

class Behaviour;
class GameObject;
class CharacterJoint;
class Collider;
class Rigidbody;
class Transform;

class PhysicsScene : public EngineSystem {
public:
    PhysicsScene();
    ~PhysicsScene() override;

    // The current engine's physics scene, added to it on first use. Fails without a running Engine.
    static PhysicsScene& Instance();
    // The current engine's physics scene if it has one.
    static PhysicsScene* Find();

    int order() const override { return -100; }  // before the systems that read poses
    // One step: SyncTransforms, the simulation step, dynamic bodies written back to their transforms,
    // then the contact and trigger callbacks.
    void FixedStep(float dt) override;

    // Pushes transform changes made by game code into the simulation: kinematic bodies sweep to their
    // transform, dynamic ones are placed there, colliders follow their placement, world scale and layer.
    void SyncTransforms() { Sync(false); }

    physics::PhysicsWorld& world() { return world_; }
    const physics::PhysicsWorld& world() const { return world_; }
    // The collider behind a shape of the world; null for shapes this scene did not make.
    Collider* ColliderOf(physics::ShapeId shape) const;

    // ---- used by the components
    void Register(Rigidbody* rb);
    void Unregister(Rigidbody* rb);
    void Register(Collider* c);
    void Unregister(Collider* c);
    void Register(CharacterJoint* j);
    void Unregister(CharacterJoint* j);
    // A body turned kinematic or back: only dynamic ones are written back.
    void SetDynamic(Rigidbody* rb, bool dynamic);
    // A collider's settings changed: rebuild its shape now.
    void Refresh(Collider* c);
    // A joint's settings changed in a way that needs a fresh joint.
    void Refresh(CharacterJoint* j);

    // Changes whenever the transform or one of its parents is placed anew.
    static uint64_t PlacementStamp(const Transform* t);

    size_t rigidbodyCount() const { return rigidbodies_.size(); }
    size_t colliderCount() const { return colliders_.size(); }

private:
    template <class T>
    static void SwapRemove(std::vector<T*>& list, T* item);
    void RegisteredCollidersBelow(const GameObject* go, std::vector<Collider*>& out) const;
    void Attach(Collider* c);  // builds the collider's shape on its body (or its own static body)
    void Detach(Collider* c);  // removes the shape (and its own static body)
    void UpdateShape(Collider* c);  // placement, scale or layer may have changed
    void MakeShapeDesc(const Collider* c, physics::ShapeDesc& d);
    void TryCreateJoint(CharacterJoint* j);
    void DropJoint(CharacterJoint* j);
    void CreatePendingJoints();
    void MarkPending(CharacterJoint* j);  // waits for its bodies; tried again by CreatePendingJoints
    void WriteBack();
    // Kinematic bodies without colliders are not synced ("parked"); Unpark places the body at its
    // transform before it takes part in the simulation again.
    static bool Parkable(const Rigidbody* rb);
    void Unpark(Rigidbody* rb);
    void UnparkJointed(Rigidbody* rb);
    void Dispatch();
    // SyncTransforms; `stepsNext` when the world steps right after (kinematic moves are taken at once).
    void Sync(bool stepsNext);

    physics::PhysicsWorld world_;
    std::vector<Rigidbody*> rigidbodies_;
    std::vector<Rigidbody*> dynamic_;  // the non-kinematic ones, written back after each step
    std::vector<Collider*> colliders_;
    std::vector<CharacterJoint*> joints_;
    std::vector<CharacterJoint*> pendingList_;  // joints waiting for a body to be simulated
    bool pendingJoints_ = false;
    bool jointsStale_ = false;  // a body went away: some joints may have gone with it
    uint32_t pass_ = 0;  // SyncTransforms passes
    // What SyncTransforms saw last: the scene-wide placement and layer change counts, and whether a
    // body or collider was added, removed or changed since.
    uint64_t seenPlacements_ = ~0ull, seenLayers_ = ~0ull;
    bool layoutChanged_ = true;
    bool bodiesAdded_ = false;  // a Rigidbody registered since the last pass
    std::vector<Collider*> followers_;  // colliders not on their body's own object, in collider order
    bool followersStale_ = true;
    bool dispatching_ = false;
};

}  // namespace platform
