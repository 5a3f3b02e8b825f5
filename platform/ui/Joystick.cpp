#include "platform/ui/Joystick.h"

#include <vector>

#include "platform/scene/GameObject.h"

namespace platform {

HL_DEFINE_TYPE(Joystick)
void Joystick::Reflect(TypeBuilder<Joystick>& t) { t.Field("radius", &Joystick::radius); }

namespace {
Vector2 ClampLength1(Vector2 v) {
    float m = v.Magnitude();
    return m > 1.0f ? v * (1.0f / m) : v;
}
}  // namespace

void Joystick::PointerDown(float x, float y) {
    _visible = true;
    _center = {x, y};
    _direction = Vector2::zero();
}

void Joystick::PointerDrag(float x, float y) {
    if (!_visible) PointerDown(x, y);  // a drag whose press was missed starts the stick where it is
    float r = radius > 0 ? radius : 1.0f;
    _direction = ClampLength1((Vector2{x, y} - _center) * (1.0f / r));
    Report();
}

void Joystick::PointerUp() { Release(); }

void Joystick::SetDirection(float x, float y) {
    _visible = true;
    _direction = ClampLength1({x, y});
    Report();
}

void Joystick::Release() {
    _visible = false;
    _direction = Vector2::zero();
    if (!gameObject()) return;
    std::vector<JoystickReceiver*> receivers;
    gameObject()->GetComponents<JoystickReceiver>(receivers);
    for (JoystickReceiver* r : receivers) r->OnJoystickRelease();
}

void Joystick::OnDisable() {
    // A stick hidden with its object must not stay pushed: its receivers hear the release.
    if (_visible) Release();
}

void Joystick::Report() {
    if (!gameObject() || !isActiveAndEnabled()) return;
    std::vector<JoystickReceiver*> receivers;
    gameObject()->GetComponents<JoystickReceiver>(receivers);
    for (JoystickReceiver* r : receivers) r->OnJoystickDirection(_direction);
}

}  // namespace platform
