#include "game/level/Rotating.h"

#include "platform/core/Quaternion.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Rotating)
void Rotating::Reflect(TypeBuilder<Rotating>& t) { t.Field("speed", &Rotating::speed).Field("axis", &Rotating::axis); }

void Rotating::Update() {
    if (axis.SqrMagnitude() == 0) return;  // no axis to turn about
    // Turning about an axis of the object's own frame: the step comes after the current rotation.
    Transform* t = transform();
    t->SetLocalRotation(t->localRotation() * Quaternion::AngleAxis(speed * Time::deltaTime, axis));
}

}  // namespace Hollin
