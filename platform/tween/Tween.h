#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/core/Vector3.h"
#include "platform/tween/Ease.h"

namespace platform {

class Transform;
class TweenSystem;

// A value animated from its current value to an end value over a duration, once per frame after
// Update (scheduled calls run just before). Game time by default: a tween stands still while the time
// scale is 0 unless it is set to unscaled time.
//
//   Tween::Scale(*transform(), Vector3::one() * 1.5f, 0.3f).SetEase(Ease::InOutBounce).OnComplete([this] { ... });
//
// Timing: a tween created during a frame first advances on the next frame (one created between
// frames, on the coming one). After its delay it reads its start value from the getter, then moves
// toward the end value; on the frame its time is up it sets exactly the end value and runs its
// completion action. A duration of 0 therefore completes on the first frame it advances.
//
// Every tween is bound to a target object (usually the component or GameObject it animates). Once
// the target is destroyed the tween dies silently: its setter and completion action are never
// called again. Tweens are found and stopped through their target (Kill, IsTweening).
//
// The reference returned by the creating functions is for configuring the tween right away; it is
// not valid after the tween has ended, so keep the target, not the reference.
//
// Creating a tween needs the engine's TweenSystem (InstallTweens). Bad arguments (empty getter or
// setter, negative or non-finite duration or delay, unknown ease) throw std::invalid_argument naming
// the call and the target.
class Tween {
public:
    static constexpr Ease kDefaultEase = Ease::OutQuad;

    // A float through a getter and a setter.
    static Tween& To(const Object& target, std::function<float()> get, std::function<void(float)> set, float end,
                     float duration);
    // A Vector3 through a getter and a setter.
    static Tween& VectorTo(const Object& target, std::function<Vector3()> get, std::function<void(Vector3)> set,
                           Vector3 end, float duration);
    // A colour through a getter and a setter (images, texts, sprites, materials); all four channels
    // are interpolated.
    static Tween& ColorTo(const Object& target, std::function<Color()> get, std::function<void(Color)> set, Color end,
                          float duration);
    // The transform's local scale; the target is the transform.
    static Tween& Scale(Transform& transform, Vector3 end, float duration);
    // The height (y of the world position) of the transform; x and z stay wherever they are on each
    // frame, so other code may move the object sideways meanwhile. The target is the transform.
    static Tween& MoveY(Transform& transform, float endY, float duration);

    // Stops every running tween of `target` (exactly that object) and returns how many. With
    // `complete`, each first jumps to its end value and runs its completion action. Safe to call from
    // a setter or completion action; tweens started by those actions are not stopped by this call.
    static int Kill(const Object& target, bool complete = false);
    static bool IsTweening(const Object& target);
    // Running tweens (not yet completed or killed, target alive), whether or not their delay is over.
    static int ActiveCount();

    // ---- configuration (chainable)
    Tween& SetEase(Ease ease);
    // Seconds to wait, on the tween's clock, before it reads its start value and begins to move.
    // Takes effect only before that moment.
    Tween& SetDelay(float seconds);
    // Runs once after the end value is set (also on Kill with complete). It may create and kill tweens.
    Tween& OnComplete(std::function<void()> action);
    // Unscaled time: moves on whatever the time scale (pause menus, slow-motion effects).
    Tween& SetUnscaled(bool unscaled = true);

    Ease ease() const { return ease_; }
    float delay() const { return delay_; }
    float duration() const { return duration_; }
    bool unscaled() const { return unscaled_; }
    // The target while it is alive, null once it is destroyed.
    Object* target() const { return target_->ptr; }
    // Not yet completed or killed, and the target is alive.
    bool IsActive() const { return !ended_ && target_->ptr; }

    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

protected:
    Tween(const Object& target, float duration, const char* call);

    // Reads the start value from the getter.
    virtual void Begin() = 0;
    // Sets the value at eased progress `e` (0 start, 1 end).
    virtual void Apply(float e) = 0;
    // Sets the end value.
    virtual void ApplyEnd() = 0;

    // "Tween::To on Transform of 'Crate'": the call and the target, for error messages.
    std::string Where() const;

private:
    friend class TweenSystem;

    bool TargetAlive() const { return target_->ptr != nullptr; }

    HandlePtr target_;  // the target's liveness cell
    const char* call_;
    float duration_;
    float delay_ = 0;
    Ease ease_ = kDefaultEase;
    bool unscaled_ = false;
    bool begun_ = false;  // the delay is over and the start value read
    bool ended_ = false;  // completed or killed
    int createdFrame_ = 0;
    double waited_ = 0;   // seconds of delay spent
    double elapsed_ = 0;  // seconds since the start value was read
    std::function<void()> onComplete_;
};

}  // namespace platform
