/*
 * Builds tweens and hands them to the current engine's TweenSystem, which owns them and drives
 * them through Begin, Apply and ApplyEnd. A creating function finds the system, constructs a tween
 * bound to its target's handle, and returns the reference Add gives back, so the setters configure
 * a tween that is already listed. The concrete classes differ only in where they read and write
 * the value; timing and easing stay in the system. Errors are thrown before Add, so a rejected
 * tween is never listed.
 */
#include "platform/tween/Tween.h"

#include <cmath>
#include <stdexcept>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/TweenSystem.h"

namespace platform {

namespace {

// "Transform of 'Crate'", "GameObject 'Crate'", or the type name for objects outside the scene.
std::string DescribeTarget(const Object* target) {
    // Reached when a setter rejects its argument after the target died: the handle's pointer is
    // null by then.
    if (!target) return "a destroyed object";
    if (auto* go = dynamic_cast<const GameObject*>(target)) return "GameObject '" + go->name + "'";
    if (auto* c = dynamic_cast<const Component*>(target)) {
        std::string type = c->GetType().name;
        return c->gameObject() ? type + " of '" + c->gameObject()->name + "'" : type + " (not attached)";
    }
    return target->GetType().name;
}

std::string Describe(const char* call, const Object* target) {
    return std::string("Tween::") + call + " on " + DescribeTarget(target);
}

void CheckSeconds(float seconds, const char* what, const char* call, const Object* target) {
    // The finite test is needed for NaN, which is not less than 0 and would pass the second test.
    if (!std::isfinite(seconds) || seconds < 0)
        throw std::invalid_argument(Describe(call, target) + ": " + what + " must be a finite number of seconds >= 0, got " +
                                    std::to_string(seconds));
}

template <class F>
void CheckFunction(const F& fn, const char* what, const char* call, const Object& target) {
    if (!fn) throw std::invalid_argument(Describe(call, &target) + ": the " + what + " is empty");
}

// Creation throws when there is no system, because it has no tween to return; Kill, IsTweening and
// ActiveCount use CurrentSystem and treat the same case as nothing running.
TweenSystem& SystemFor(const char* call, const Object& target) {
    Engine* engine = Engine::Current();
    TweenSystem* system = engine ? engine->GetSystem<TweenSystem>() : nullptr;
    if (!system)
        throw std::logic_error(Describe(call, &target) + ": " +
                               (engine ? "the engine has no TweenSystem; call InstallTweens(engine) first"
                                       : "no engine is running"));
    return *system;
}

TweenSystem* CurrentSystem() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetSystem<TweenSystem>() : nullptr;
}

// Here e is already eased: halfway through an OutQuad tween it is 0.75, so going from 2 to 10
// gives 8.
float Interpolate(float a, float b, float e) { return a + (b - a) * e; }
Vector3 Interpolate(const Vector3& a, const Vector3& b, float e) { return a + (b - a) * e; }
Color Interpolate(const Color& a, const Color& b, float e) { return Color::LerpUnclamped(a, b, e); }

// A value read and written through game code's functions.
template <class T>
class ValueTween final : public Tween {
public:
    // start_ is only filled with the end value until Begin runs. The getter is not called here, so
    // changes made to the value during the delay are picked up.
    ValueTween(const Object& target, std::function<T()> get, std::function<void(T)> set, T end, float duration,
               const char* call)
        : Tween(target, duration, call), get_(std::move(get)), set_(std::move(set)), start_(end), end_(end) {}

private:
    void Begin() override { start_ = get_(); }
    void Apply(float e) override { set_(Interpolate(start_, end_, e)); }
    // Passes end_ itself, since a + (b - a) can miss b by float rounding.
    void ApplyEnd() override { set_(end_); }

    std::function<T()> get_;
    std::function<void(T)> set_;
    T start_, end_;
};

// The transform is the target, so it is alive whenever these are called.
class ScaleTween final : public Tween {
public:
    ScaleTween(Transform& t, Vector3 end, float duration) : Tween(t, duration, "Scale"), t_(t), end_(end) {}

private:
    void Begin() override { start_ = t_.localScale(); }
    void Apply(float e) override { t_.SetLocalScale(Interpolate(start_, end_, e)); }
    void ApplyEnd() override { t_.SetLocalScale(end_); }

    Transform& t_;
    Vector3 start_, end_;
};

class MoveYTween final : public Tween {
public:
    MoveYTween(Transform& t, float endY, float duration) : Tween(t, duration, "MoveY"), t_(t), end_(endY) {}

private:
    void Begin() override { start_ = t_.position().y; }
    void Apply(float e) override { SetY(Interpolate(start_, end_, e)); }
    void ApplyEnd() override { SetY(end_); }
    // Reads the position afresh on each call; keeping one from Begin would undo sideways movement
    // made by other code.
    void SetY(float y) {
        Vector3 p = t_.position();
        p.y = y;
        t_.SetPosition(p);
    }

    Transform& t_;
    float start_ = 0, end_;
};

template <class T>
Tween& MakeValueTween(const char* call, const Object& target, std::function<T()> get, std::function<void(T)> set, T end,
                      float duration) {
    // The system is looked up first, so without one the caller gets logic_error even if the
    // functions are empty too. Both functions must be checked before they are moved into the
    // tween.
    TweenSystem& system = SystemFor(call, target);
    CheckFunction(get, "getter", call, target);
    CheckFunction(set, "setter", call, target);
    return system.Add(std::make_unique<ValueTween<T>>(target, std::move(get), std::move(set), end, duration, call));
}

}  // namespace

// Keeps the `call` pointer without copying the text, so it must outlive the tween; the creating
// functions pass string literals. The duration is checked here for every kind of tween.
Tween::Tween(const Object& target, float duration, const char* call)
    : target_(target.Handle()), call_(call), duration_(duration) {
    CheckSeconds(duration, "the duration", call, &target);
}

// The tween's own hold on the handle keeps this usable after the target is destroyed.
std::string Tween::Where() const { return Describe(call_, target_->ptr); }

Tween& Tween::To(const Object& target, std::function<float()> get, std::function<void(float)> set, float end,
                 float duration) {
    return MakeValueTween<float>("To", target, std::move(get), std::move(set), end, duration);
}

Tween& Tween::VectorTo(const Object& target, std::function<Vector3()> get, std::function<void(Vector3)> set,
                       Vector3 end, float duration) {
    return MakeValueTween<Vector3>("VectorTo", target, std::move(get), std::move(set), end, duration);
}

Tween& Tween::ColorTo(const Object& target, std::function<Color()> get, std::function<void(Color)> set, Color end,
                      float duration) {
    return MakeValueTween<Color>("ColorTo", target, std::move(get), std::move(set), end, duration);
}

Tween& Tween::Scale(Transform& transform, Vector3 end, float duration) {
    return SystemFor("Scale", transform).Add(std::make_unique<ScaleTween>(transform, end, duration));
}

Tween& Tween::MoveY(Transform& transform, float endY, float duration) {
    return SystemFor("MoveY", transform).Add(std::make_unique<MoveYTween>(transform, endY, duration));
}

int Tween::Kill(const Object& target, bool complete) {
    TweenSystem* system = CurrentSystem();
    return system ? system->Kill(target, complete) : 0;
}

bool Tween::IsTweening(const Object& target) {
    TweenSystem* system = CurrentSystem();
    return system && system->IsTweening(target);
}

int Tween::ActiveCount() {
    TweenSystem* system = CurrentSystem();
    return system ? system->ActiveCount() : 0;
}

// A rejected value leaves the previous ease in place. The ease is read on each advance, so
// changing it midway reshapes the rest of the motion and can make the value jump.
Tween& Tween::SetEase(Ease ease) {
    if (!IsValidEase(ease))
        throw std::invalid_argument(Where() + ": unknown ease " + std::to_string(static_cast<int>(ease)));
    ease_ = ease;
    return *this;
}

Tween& Tween::SetDelay(float seconds) {
    CheckSeconds(seconds, "the delay", call_, target_->ptr);
    delay_ = seconds;
    return *this;
}

// Holds one action: a second call replaces the first, and an empty function means no action, as
// Complete tests it before calling.
Tween& Tween::OnComplete(std::function<void()> action) {
    onComplete_ = std::move(action);
    return *this;
}

// The flag is read on each advance, so switching it midway keeps the time already counted and only
// changes which clock adds to it.
Tween& Tween::SetUnscaled(bool unscaled) {
    unscaled_ = unscaled;
    return *this;
}

}  // namespace platform
