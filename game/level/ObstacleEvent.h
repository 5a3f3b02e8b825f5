#pragma once
#include <string>

#include "game/level/AEvent.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Rigidbody.h"

namespace Hollin {

// An obstacle that a chain releases: for `delay` seconds it is free and turned by the torque
// `direction` (in its own axes), so that it tips over; then it may take a new tag, a new drag and
// its kinematic state back.
class ObstacleEvent : public AEvent {
    PLATFORM_REFLECT(ObstacleEvent, AEvent)
public:
    bool endKinematic = false;
    float endDrag = 0;
    float delay = 0;
    std::string resetTag;
    platform::Vector3 direction;

    void Awake() override;
    void FixedUpdate() override;
    void Enable() override { _isActive = true; }

    bool pushing() const { return _isActive && delay >= 0; }

private:
    bool _isActive = false;
    platform::Ref<platform::Rigidbody> _rigidbody;
};

}  // namespace Hollin
