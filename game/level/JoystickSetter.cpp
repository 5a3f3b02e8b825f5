#include "game/level/JoystickSetter.h"

#include <cmath>
#include <limits>

#include "game/level/Cam.h"
#include "game/level/Player.h"
#include "platform/core/Mathf.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/Camera.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(JoystickSetter)
void JoystickSetter::Reflect(TypeBuilder<JoystickSetter>&) {}

namespace {
// The rig's camera when the rig names one, else the scene's main camera.
Transform* RigCamera(Cam* cam) {
    if (cam && cam->hlCamera) return cam->hlCamera->transform();
    Camera* main = Camera::main();
    return main ? main->transform() : nullptr;
}
}  // namespace

float JoystickSetter::Heading(const Vector2& input, const Quaternion& camera) {
    // 1e-5 squared in single precision: below it the stick counts as centred.
    if (input.x * input.x + input.y * input.y < 9.9999994e-11f) return std::numeric_limits<float>::quiet_NaN();
    Vector3 direction = camera * Vector3{input.x, 0, input.y}.Normalized();
    // The rotation about the vertical axis that faces the direction's ground part: 0 along +z, 90
    // toward +x.
    return std::atan2(direction.x, direction.z) * Mathf::Rad2Deg;
}

void JoystickSetter::UpdateAngle(const Vector2& input) {
    Transform* camera = RigCamera(CAM.get());
    float heading = Heading(input, camera ? camera->rotation() : Quaternion::identity());
    if (std::isnan(heading)) return;
    if (PLAYER) PLAYER->Move(heading);
}

void JoystickSetter::Release() {
    if (PLAYER) PLAYER->ReleasePan();
}

void JoystickSetter::CheckAsset(platform::AssetCheck& check) const {
    if (!GetComponent<platform::Joystick>())
        check.Error("", "no Joystick on " + transform()->GetPath() + ": the player could never steer");
    else if (!gameObject()->activeInHierarchy() || !enabled())
        check.Error("", transform()->GetPath() + " is inactive and nothing turns it on: the player could never steer");
}

}  // namespace Hollin
