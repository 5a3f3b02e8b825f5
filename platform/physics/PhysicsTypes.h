#pragma once
// Plain data of the physics server: handles, descriptions, query results and step events.
// Nothing here knows about scene objects; the scene components translate to and from these.
#include <cstdint>
#include <limits>

#include "platform/core/Handle.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace platform::physics {

// Handles of the server's records (see platform/core/Handle.h).
using BodyId = Handle<struct BodyTag>;
using ShapeId = Handle<struct ShapeTag>;
using JointId = Handle<struct JointTag>;
using MeshId = Handle<struct MeshTag>;

constexpr int kLayerCount = 32;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

enum class BodyType : uint8_t {
    Static,     // never moves by simulation; placed by SetPose
    Dynamic,    // moved by forces and contacts
    Kinematic,  // moved by code (MovePosition / MoveRotation / SetPose), pushes dynamic bodies
};

enum class ShapeType : uint8_t { Box, Sphere, Capsule, Mesh };

// How AddForce / AddTorque interpret their vector.
enum class ForceMode : uint8_t {
    Force,           // mass * distance / time^2, spread over the next step
    Acceleration,    // distance / time^2, spread over the next step, independent of mass
    Impulse,         // mass * distance / time, applied at once
    VelocityChange,  // distance / time, applied at once, independent of mass
};

enum class Space : uint8_t { World, Local };

// Per-axis locks of a body (bit values match the game's data).
enum Constraints : uint32_t {
    kConstraintsNone = 0,
    kFreezePositionX = 1u << 1,
    kFreezePositionY = 1u << 2,
    kFreezePositionZ = 1u << 3,
    kFreezeRotationX = 1u << 4,
    kFreezeRotationY = 1u << 5,
    kFreezeRotationZ = 1u << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

// Whether queries report trigger shapes.
enum class QueryTriggers : uint8_t { Collide, Ignore };

struct BodyDesc {
    BodyType type = BodyType::Dynamic;
    Vector3 position;
    Quaternion rotation;
    float mass = 1.0f;          // dynamic bodies only; must be > 0
    float drag = 0.0f;          // linear velocity shrinks by drag * dt per step (clamped at 0)
    float angularDrag = 0.05f;  // same for the angular velocity
    bool useGravity = true;
    uint32_t constraints = kConstraintsNone;
    bool interpolate = false;   // keep the previous pose so the renderer can blend between steps
    uint64_t userData = 0;
};

// A collision shape attached to a body. Dimensions are in the shape's own frame; `scale` multiplies
// them (a sphere takes the largest component, a capsule's radius the larger of its two cross axes).
// `center` and `rotation` place the shape in the body's frame and are not scaled.
struct ShapeDesc {
    ShapeType type = ShapeType::Box;
    Vector3 center;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    Vector3 size = Vector3::one();  // box: full edge lengths
    float radius = 0.5f;            // sphere, capsule
    float height = 2.0f;            // capsule: total length including both caps
    int direction = 1;              // capsule axis: 0 x, 1 y, 2 z
    MeshId mesh;                    // mesh: created by PhysicsWorld::CreateMesh; static bodies only
    bool isTrigger = false;         // reports overlaps, takes no part in the collision response
    int layer = 0;                  // 0..31
    float friction = 0.6f;
    float restitution = 0.0f;
    uint64_t userData = 0;
};

// A ball-and-socket joint with twist and swing limits between `body` and `connectedBody` (or the
// world when that is invalid). Anchors are in each body's local frame (the world frame for the
// world). The twist turns about `axis`, swing 1 about `swingAxis`, swing 2 about their cross product.
struct CharacterJointDesc {
    BodyId body;
    BodyId connectedBody;
    Vector3 anchor;
    Vector3 connectedAnchor;
    // When set, connectedAnchor is computed so that the joint starts where the bodies are now.
    bool autoConfigureConnectedAnchor = true;
    Vector3 axis = Vector3::right();
    Vector3 swingAxis = Vector3::up();
    float lowTwistLimit = -20.0f;  // degrees
    float highTwistLimit = 70.0f;
    float swing1Limit = 40.0f;
    float swing2Limit = 40.0f;
    bool enableCollision = false;  // whether the two bodies still collide with each other
};

struct RayHit {
    BodyId body;
    ShapeId shape;
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    int triangleIndex = -1;  // mesh shapes only
    uint64_t shapeUserData = 0;
};

struct ContactPoint {
    Vector3 point;       // on the surface of shape B
    Vector3 normal;      // from B towards A: the direction that pushes A out of B
    float separation = 0;  // negative while penetrating
};

enum class ContactPhase : uint8_t { Begin, Persist, Exit };

// One touching pair of solid shapes after a step. A and B are ordered by shape handle, so the same
// pair always comes out the same way round. Exit events carry no points.
struct ContactEvent {
    ContactPhase phase = ContactPhase::Begin;
    BodyId bodyA, bodyB;
    ShapeId shapeA, shapeB;
    uint64_t userA = 0, userB = 0;  // the shapes' userData
    // Velocity of A relative to B at the contact, as the bodies moved into the step.
    Vector3 relativeVelocity;
    uint32_t firstPoint = 0;  // into PhysicsWorld::ContactPoints()
    uint32_t pointCount = 0;
};

enum class TriggerPhase : uint8_t { Enter, Stay, Exit };

// A trigger shape overlapping another shape (solid or trigger). When both are triggers, `trigger`
// is the one with the lower handle.
struct TriggerEvent {
    TriggerPhase phase = TriggerPhase::Enter;
    ShapeId trigger, other;
    BodyId triggerBody, otherBody;
    uint64_t triggerUser = 0, otherUser = 0;
};

struct WorldSettings {
    Vector3 gravity{0.0f, -9.81f, 0.0f};
    // Points closer than this count as touching (a small positive slack keeps resting contacts stable).
    float contactOffset = 0.01f;
    int solverIterations = 10;
};

}  // namespace platform::physics
