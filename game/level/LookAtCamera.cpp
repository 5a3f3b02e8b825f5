/*
 * Hooks the object's look-at constraint up to the rig's camera at creation and leaves the turning
 * itself to the constraint.
 */
#include "game/level/LookAtCamera.h"

#include "game/level/Cam.h"
#include "platform/animation/LookAtConstraint.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(LookAtCamera)
void LookAtCamera::Reflect(TypeBuilder<LookAtCamera>&) {}

void LookAtCamera::Awake() {
    HLBehaviour::Awake();
    std::string where = "LookAtCamera on '" + transform()->GetPath() + "'";
    auto* constraint = GetComponent<LookAtConstraint>();
    if (!constraint) {
        Log::Error(where + ": no look-at constraint on its object; it cannot face the camera");
        return;
    }
    // The rig must be in place before this runs, as nothing here tries again later; without it the
    // constraint is left as it was.
    if (!CAM || !CAM->hlCamera) {
        Log::Error(where + ": the camera rig has no camera to face");
        return;
    }
    constraint->AddSource({CAM->hlCamera->transform(), 1});
}

}  // namespace Hollin
