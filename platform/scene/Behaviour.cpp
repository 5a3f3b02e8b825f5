/*
 * Links a behaviour to its scene's lists and to the engine's scheduler. Enabling and destruction
 * are reported to the scene, while timed calls go to the scheduler with this behaviour as owner.
 * Invoke and its relatives find methods by name in the reflection table, and that name also serves
 * to cancel or query them. Scheduling needs a current Engine.
 */
#include "platform/scene/Behaviour.h"

#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

PLATFORM_DEFINE_TYPE(Behaviour)
void Behaviour::Reflect(TypeBuilder<Behaviour>& t) { t.Field("enabled", &Behaviour::enabled_); }

Behaviour::~Behaviour() {
    // A negative index means the scene never listed this behaviour, as with a copy not yet
    // attached.
    if (listIndex_ >= 0 && gameObject() && gameObject()->scene()) gameObject()->scene()->UnregisterBehaviour(this);
}

void Behaviour::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    // The flag is already changed, so isActiveAndEnabled gives the new answer while the scene
    // reacts.
    if (gameObject() && gameObject()->scene()) gameObject()->scene()->OnBehaviourEnabledChanged(this);
}

bool Behaviour::isActiveAndEnabled() const { return enabled_ && gameObject() && gameObject()->activeInHierarchy(); }

bool Behaviour::CallMethod(const std::string& method) {
    const MethodInfo* m = GetType().FindMethod(method);
    if (!m) return false;
    m->call(*this);
    return true;
}

bool Behaviour::CallMethod(const std::string& method, int argument) {
    const MethodInfo* m = GetType().FindMethod(method);
    if (!m) return false;
    if (m->callInt) m->callInt(*this, argument);
    else m->call(*this);
    return true;
}

// The negative rate marks a single call; a rate of 0, as in ScheduleEachFrame, repeats.
void Behaviour::Invoke(const std::string& method, float delay) { InvokeRepeating(method, delay, -1); }

void Behaviour::InvokeRepeating(const std::string& method, float delay, float rate) {
    // Checked now because the scheduled lambda ignores CallMethod's result, so a wrong name would
    // otherwise pass silently.
    if (!GetType().FindMethod(method)) {
        Log::Error("Trying to Invoke method: " + GetType().name + "." + method + " couldn't be called.");
        return;
    }
    Engine::Current()->scheduler().Add(
        *this, *this, delay, [this, method] { CallMethod(method); }, Clock::Game, rate, method);
}

void Behaviour::CancelInvoke() { DropScheduledCalls(); }

void Behaviour::CancelInvoke(const std::string& method) { Engine::Current()->scheduler().CancelByName(*this, method); }

bool Behaviour::IsInvoking(const std::string& method) const {
    return Engine::Current()->scheduler().IsPending(*this, method);
}

void Behaviour::ScheduleCall(float delay, std::function<void()> fn, Clock clock) {
    Engine::Current()->scheduler().Add(*this, *this, delay, std::move(fn), clock);
}

void Behaviour::ScheduleEachFrame(std::function<bool()> fn) {
    // A repeating call with no delay; it cancels itself once fn says it is done.
    auto self = std::make_shared<std::function<bool()>>(std::move(fn));
    // The lambda shares ownership of the function, so its address stays taken, and the tag unique,
    // while the call is pending.
    std::string tag = "#each-frame-" + std::to_string(reinterpret_cast<uintptr_t>(self.get()));
    Engine::Current()->scheduler().Add(
        *this, *this, 0,
        [this, self, tag] {
            if (!(*self)()) Engine::Current()->scheduler().CancelByName(*this, tag);
        },
        Clock::Unscaled, 0, tag);
}

}  // namespace platform
