#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/render/Vector2.h"
#include "platform/ui/Joystick.h"

namespace Hollin {

// Turns the on-screen joystick into a heading for the leader: the stick's direction is taken through
// the camera's orientation onto the ground and becomes an angle about the vertical axis.
class JoystickSetter : public HLBehaviour, public platform::JoystickReceiver {
    PLATFORM_REFLECT(JoystickSetter, HLBehaviour)
public:
    // `input`: x to the right, y up on the screen. A zero input does nothing.
    void UpdateAngle(const platform::Vector2& input);
    void Release();

    // The heading in degrees (0 along world +z, 90 toward +x, in [-180, 180]) of the stick direction
    // `input` seen through a camera of orientation `camera`; NaN for a zero input.
    static float Heading(const platform::Vector2& input, const platform::Quaternion& camera);

    // Refuses a setter with no joystick beside it, or one switched off in the scene: nothing turns it
    // on, so the player could never steer.
    void CheckAsset(platform::AssetCheck& check) const override;

    void OnJoystickDirection(const platform::Vector2& direction) override { UpdateAngle(direction); }
    void OnJoystickRelease() override { Release(); }
};

}  // namespace Hollin
