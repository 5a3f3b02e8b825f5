#pragma once
// What a behaviour's OnCollisionEnter / OnCollisionStay / OnCollisionExit receives.
#include <vector>

#include "platform/core/Vector3.h"

namespace platform {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vector3 point;
    // Points out of the other collider towards this one (up for a body resting on the ground).
    Vector3 normal;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
    float separation = 0;  // negative while penetrating
};

// One touching pair of colliders as seen from one side: the fields name the other side.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's rigidbody; null for static geometry
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;
    // Velocity of the other body relative to this one at the contact, as they came into the step.
    Vector3 relativeVelocity;
    std::vector<ContactPoint> contacts;  // empty for OnCollisionExit

    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int index) const { return contacts.at(static_cast<size_t>(index)); }
};

}  // namespace platform
