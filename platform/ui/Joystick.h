#pragma once
#include <string>

#include "platform/render/Vector2.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// Something on the joystick's object that steers by it. The joystick passes its direction after every
// drag and tells it when the stick is let go.
class JoystickReceiver {
public:
    virtual ~JoystickReceiver() = default;
    virtual void OnJoystickDirection(const Vector2& direction) = 0;
    virtual void OnJoystickRelease() = 0;
};

// The dynamic on-screen joystick: it appears under the finger at touch-down (its centre is where the
// finger went down), reports after every drag the direction from that centre, scaled so that `radius`
// screen pixels give length 1 and clamped to length 1, and disappears at release. Points are screen
// pixels with x to the right and y up. The window drives it with PointerDown / PointerDrag / PointerUp,
// a script or the keyboard with SetDirection / Release; both reach every JoystickReceiver on the
// joystick's object.
class Joystick : public Behaviour {
    PLATFORM_REFLECT(Joystick, Behaviour)
public:
    Joystick() = default;
    // A copy keeps its settings but not a touch in progress.
    Joystick(const Joystick& o) : Behaviour(o), radius(o.radius), baseSprite(o.baseSprite), knobSprite(o.knobSprite) {}

    // Pixels from the centre at which the stick is fully pushed.
    float radius = 150;
    // Pictures of the ring and the knob (resource names); drawn as plain circles when empty.
    std::string baseSprite;
    std::string knobSprite;

    // Refuses a sprite that names no picture.
    void CheckAsset(AssetCheck& check) const override;

    void PointerDown(float x, float y);
    void PointerDrag(float x, float y);
    void PointerUp();

    // Pushes the stick to `(x, y)` directly (clamped to length 1), showing it at its last centre.
    void SetDirection(float x, float y);
    // Lets the stick go (also when it is not held: receivers hear the release either way).
    void Release();

    bool visible() const { return _visible; }
    const Vector2& center() const { return _center; }
    const Vector2& direction() const { return _direction; }
    // Where the knob is drawn: the centre plus direction x radius.
    Vector2 knob() const { return _center + _direction * radius; }

    void OnDisable() override;

private:
    void Report();
    template <class Fn>
    void ForEachReceiver(Fn fn);
    bool _visible = false;
    Vector2 _center;
    Vector2 _direction;
};

}  // namespace platform
