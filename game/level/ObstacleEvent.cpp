/*
 * Runs a timed push on a rigidbody in fixed steps, which begins once Enable has set _isActive.
 * delay is both setting and countdown: when it drops below zero the end settings are applied, and
 * the negative value then keeps later steps out.
 */
#include "game/level/ObstacleEvent.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(ObstacleEvent)
void ObstacleEvent::Reflect(TypeBuilder<ObstacleEvent>& t) {
    t.Field("endKinematic", &ObstacleEvent::endKinematic)
        .Field("endDrag", &ObstacleEvent::endDrag)
        .Field("delay", &ObstacleEvent::delay)
        .Field("resetTag", &ObstacleEvent::resetTag)
        .Field("direction", &ObstacleEvent::direction)
        .Field("_isActive", &ObstacleEvent::_isActive)
        .Field("_rigidbody", &ObstacleEvent::_rigidbody);
}

void ObstacleEvent::Awake() {
    AEvent::Awake();
    _rigidbody = GetComponent<Rigidbody>();
}

void ObstacleEvent::FixedUpdate() {
    // A delay of exactly 0 still passes and gives one step of torque. With a step of 0.02, a delay
    // of 0.05 gives three: 0.03, 0.01, -0.01.
    if (!_isActive || delay < 0 || !_rigidbody) return;
    Rigidbody* body = _rigidbody.get();
    // Comes before the torque because a kinematic body doesn't respond to forces.
    body->SetIsKinematic(false);
    body->AddRelativeTorque(direction, ForceMode::Force);
    delay -= Time::fixedDeltaTime;
    if (delay >= 0) return;
    // The push is over (once).
    if (!resetTag.empty()) gameObject()->tag = resetTag;
    // An endDrag of 0 means the drag is left as it is. The kinematic state below is set at once,
    // without waiting for this tween.
    if (endDrag != 0) {
        Tween::To(*body, [body] { return body->drag(); }, [body](float v) { body->SetDrag(v); }, endDrag, 3)
            .SetEase(Ease::Linear);
    }
    body->SetIsKinematic(endKinematic);
}

}  // namespace Hollin
