#pragma once
#include <memory>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/scene/Scene.h"
#include "platform/time/Scheduler.h"

namespace platform {

// A module that takes part in the frame loop (physics, navigation, animation, tweens...).
// Systems run in ascending `order` within each phase.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual int order() const { return 0; }
    // Once per physics step, after every FixedUpdate.
    virtual void FixedStep(float dt) {}
    // Once per frame, after Update and the scheduled calls.
    virtual void AfterUpdate(float dt) {}
    // Once per frame, after AfterUpdate and before LateUpdate (poses for late updates).
    virtual void AnimationPass(float dt) {}
    // Once per frame, after LateUpdate and the deferred destructions.
    virtual void EndFrame() {}
};

// The engine: the live scene, the store of templates, the systems and the frame loop.
//
// One frame: pending Starts; as many physics steps as the accumulated game time holds (each: pending
// Starts, FixedUpdate, systems' FixedStep); Update; scheduled calls; systems' AfterUpdate (tweens);
// AnimationPass; LateUpdate; deferred destructions; systems' EndFrame.
// A slow frame advances the game clock by at most Time::maximumDeltaTime and by no more than
// Time::maximumStepsPerFrame steps hold: the rest of its real time is dropped (game time slows), so a
// frame made slow by a costly moment does not make the next one slower still.
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;

    static Engine* Current() { return current_; }
    static Scene& ActiveScene() { return *current_->scene_; }

    Scene& scene() { return *scene_; }
    Scene& templates() { return *templates_; }
    Scheduler& scheduler() { return scheduler_; }

    EngineSystem* AddSystem(std::unique_ptr<EngineSystem> system);
    // The first system of class T (or derived), null when none is installed. The answer is kept per
    // class until the next AddSystem: components ask for their system every time they are enabled.
    template <class T>
    T* GetSystem() const {
        const std::type_info* key = &typeid(T);
        for (const auto& [type, system] : systemCache_)
            if (type == key) return static_cast<T*>(system);
        T* found = nullptr;
        for (const auto& s : systems_)
            if ((found = dynamic_cast<T*>(s.get()))) break;
        systemCache_.emplace_back(key, found);
        return found;
    }

    // Runs one frame that took `realSeconds` of real time.
    void Frame(float realSeconds);
    // Announces the quit to every behaviour, then destroys the scene.
    void Shutdown();
    bool isShutDown() const { return shutDown_; }

private:
    static inline Engine* current_ = nullptr;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<Scene> templates_;
    Scheduler scheduler_;
    std::vector<std::unique_ptr<EngineSystem>> systems_;
    mutable std::vector<std::pair<const std::type_info*, void*>> systemCache_;  // GetSystem's answers
    double accumulator_ = 0;
    double gameTime_ = 0;
    double fixedTime_ = 0;
    double unscaledTime_ = 0;
    bool shutDown_ = false;
};

}  // namespace platform
