#include "platform/ui/Joystick.h"

#include <vector>

#include "platform/assets/ContentFile.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"

namespace platform {

void Joystick::CheckAsset(AssetCheck& check) const {
    for (const auto& [field, sprite] : {std::pair{".baseSprite", &baseSprite}, std::pair{".knobSprite", &knobSprite}})
        if (!sprite->empty())
            if (const std::string problem = PictureProblem(*sprite); !problem.empty()) check.Error(field, problem);
}

PLATFORM_DEFINE_TYPE(Joystick)
void Joystick::Reflect(TypeBuilder<Joystick>& t) {
    t.Field("radius", &Joystick::radius).Field("baseSprite", &Joystick::baseSprite).Field("knobSprite", &Joystick::knobSprite);
}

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
    ForEachReceiver([](JoystickReceiver& r) { r.OnJoystickRelease(); });
}

void Joystick::OnDisable() {
    // A stick hidden with its object must not stay pushed: its receivers hear the release.
    if (_visible) Release();
}

void Joystick::Report() {
    if (!gameObject() || !isActiveAndEnabled()) return;
    ForEachReceiver([this](JoystickReceiver& r) { r.OnJoystickDirection(_direction); });
}

// Walks the object's components by index, without a list of its own: the stick reports on every
// frame it is held, and a frame must not allocate. A receiver may add or remove components meanwhile.
template <class Fn>
void Joystick::ForEachReceiver(Fn fn) {
    GameObject* go = gameObject();
    for (size_t i = 0; i < go->components().size(); ++i)
        if (auto* r = dynamic_cast<JoystickReceiver*>(go->components()[i].get())) fn(*r);
}

}  // namespace platform
