#pragma once
#include <functional>
#include <string>

#include "platform/scene/Component.h"
#include "platform/time/Scheduler.h"

namespace platform {

struct Collision;  // contact details, defined by the physics module
class Collider;

// A component with a lifecycle. Order: Awake when its object first becomes active (for a copy of a
// template: during instancing), OnEnable, Start before its first Update, then FixedUpdate per physics
// step, Update per frame, scheduled calls and tweens after Update, LateUpdate after all Updates and the
// animation pass; OnDisable, OnDestroy; OnApplicationQuit before shutdown destruction; contact and
// trigger notifications after each physics step.
class Behaviour : public Component, public ScheduleOwner {
    PLATFORM_REFLECT(Behaviour, Component)
public:
    Behaviour() = default;
    Behaviour(const Behaviour& o) : Component(o), ScheduleOwner(), enabled_(o.enabled_) {}
    ~Behaviour() override;

    bool enabled() const { return enabled_; }
    void SetEnabled(bool value);
    bool isActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnCollisionEnter(const Collision&) {}
    virtual void OnCollisionStay(const Collision&) {}
    virtual void OnCollisionExit(const Collision&) {}
    virtual void OnTriggerEnter(Collider*) {}
    virtual void OnTriggerStay(Collider*) {}
    virtual void OnTriggerExit(Collider*) {}

    // Calls the method registered under `method` in the class's reflection table after `delay` seconds
    // of game time; repeating every `rate` seconds for InvokeRepeating. Unknown names log an error.
    void Invoke(const std::string& method, float delay);
    void InvokeRepeating(const std::string& method, float delay, float rate);
    void CancelInvoke();
    void CancelInvoke(const std::string& method);
    bool IsInvoking(const std::string& method) const;
    // Runs `fn` once after `delay` seconds on the chosen clock; dropped when this behaviour is destroyed
    // or its object deactivated first.
    void ScheduleCall(float delay, std::function<void()> fn, Clock clock = Clock::Game);
    // Runs `fn` every frame from the next one on while it returns true.
    void ScheduleEachFrame(std::function<bool()> fn);

    // Calls a reflected method by name; false when the class has none of that name.
    bool CallMethod(const std::string& method);
    // The same with an int argument, for methods that take one; a method without parameters ignores it.
    bool CallMethod(const std::string& method, int argument);

private:
    friend class Scene;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enableNotified_ = false;  // OnEnable ran and OnDisable has not yet
    int listIndex_ = -1;           // slot in the scene's behaviour list
    int frameIndex_ = -1;          // slot in the scene's list of behaviours with frame callbacks
    int startIndex_ = -1;          // slot in the scene's list of behaviours waiting for Start
    uint32_t frameCallbacks_ = 0;  // the callbacks its class overrides
    uint8_t typedLists_ = 0;       // one bit per list of Scene::BehavioursOf it is in
};

// The component as a behaviour, or null; told by its type table (cheaper than a dynamic_cast).
inline Behaviour* AsBehaviour(Component* c) {
    return c && c->GetType().IsA(Behaviour::StaticType()) ? static_cast<Behaviour*>(c) : nullptr;
}

// The frame callbacks a behaviour class overrides, found at compile time: a class that does not
// override one inherits Behaviour's, so its member pointer still belongs to Behaviour.
enum FrameCallback : uint32_t { kFixedUpdateCallback = 1, kUpdateCallback = 2, kLateUpdateCallback = 4 };

template <class T>
    requires std::is_base_of_v<Behaviour, T>
constexpr uint32_t HlFrameCallbacks(const T*) {
    uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>) mask |= kFixedUpdateCallback;
    if constexpr (!std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>) mask |= kUpdateCallback;
    if constexpr (!std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>) mask |= kLateUpdateCallback;
    return mask;
}

}  // namespace platform

namespace platform {

// The contact and trigger callbacks a behaviour class overrides, found the same way; the physics scene
// delivers each kind only to the behaviours whose class has it.
enum ContactCallback : uint32_t {
    kCollisionEnterCallback = 1,
    kCollisionStayCallback = 2,
    kCollisionExitCallback = 4,
    kTriggerEnterCallback = 8,
    kTriggerStayCallback = 16,
    kTriggerExitCallback = 32,
};

template <class T>
    requires std::is_base_of_v<Behaviour, T>
constexpr uint32_t HlContactCallbacks(const T*) {
    using CollisionFn = void (Behaviour::*)(const Collision&);
    using TriggerFn = void (Behaviour::*)(Collider*);
    uint32_t mask = 0;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionEnter), CollisionFn>) mask |= kCollisionEnterCallback;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionStay), CollisionFn>) mask |= kCollisionStayCallback;
    if constexpr (!std::is_same_v<decltype(&T::OnCollisionExit), CollisionFn>) mask |= kCollisionExitCallback;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerEnter), TriggerFn>) mask |= kTriggerEnterCallback;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerStay), TriggerFn>) mask |= kTriggerStayCallback;
    if constexpr (!std::is_same_v<decltype(&T::OnTriggerExit), TriggerFn>) mask |= kTriggerExitCallback;
    return mask;
}

}  // namespace platform
