#include "game/level/Cam.h"

namespace Hollin {

HL_DEFINE_TYPE(Cam)
void Cam::Reflect(platform::TypeBuilder<Cam>& t) { t.Field("_target", &Cam::_target); }

void Cam::Follow(platform::Transform* target, float) { _target = target; }

void Cam::Reset() {}

}  // namespace Hollin
