/*
 * Drives the frame loop and owns the live scene, the templates, the systems and the scheduler.
 * Frame turns real time into unscaled, game and fixed clocks, publishes them through Time, and
 * runs behaviours and systems phase by phase. Shutdown ends the scene once, and the destructor
 * calls it if nobody has.
 */
#include "platform/scene/Engine.h"

#include <algorithm>

#include "platform/scene/Behaviour.h"
#include "platform/time/Time.h"

namespace platform {

Engine::Engine()
    : scene_(std::make_unique<Scene>("Game", true)), templates_(std::make_unique<Scene>("Templates", false)) {
    Time::Reset();
    current_ = this;
}

Engine::~Engine() {
    if (!shutDown_) Shutdown();
    systemCache_.clear();
    systems_.clear();
    systemCache_.clear();
    scene_.reset();
    templates_.reset();
    // Cleared last, so destructors run above can still reach the engine through Current; a newer
    // engine is left in place.
    if (current_ == this) current_ = nullptr;
}

EngineSystem* Engine::AddSystem(std::unique_ptr<EngineSystem> system) {
    EngineSystem* s = system.get();
    systems_.push_back(std::move(system));
    // Cached answers, including null ones, may change with the new system.
    systemCache_.clear();
    // Stable, so systems of equal order run in the order they were added.
    std::stable_sort(systems_.begin(), systems_.end(),
                     [](const auto& a, const auto& b) { return a->order() < b->order(); });
    return s;
}

void Engine::Frame(float realSeconds) {
    Scene& scene = *scene_;
    Time::inFrame = true;
    // Unscaled clock: real time, whatever the time scale.
    Time::unscaledDeltaTime = realSeconds;
    // Summed as double: at 262144 s floats lie 0.03125 s apart, and a 0.01 s frame would vanish.
    unscaledTime_ += realSeconds;
    Time::unscaledTime = static_cast<float>(unscaledTime_);
    Time::unscaledTimeAsDouble = unscaledTime_;
    // Game clock: a slow frame runs at most maximumDeltaTime, and at most maximumStepsPerFrame
    // physics steps; the game clock advances by what those steps hold, so it stays with physics.
    float scale = std::max(0.0f, Time::timeScale);
    float gameDelta = std::min(realSeconds, Time::maximumDeltaTime) * scale;
    const double step = Time::fixedDeltaTime;
    if (step > 0 && Time::maximumStepsPerFrame > 0)
        gameDelta = static_cast<float>(std::min<double>(gameDelta, std::max(0.0, Time::maximumStepsPerFrame * step - accumulator_)));

    scene.RunPendingStarts();

    accumulator_ += gameDelta;
    // Tolerance so that frames exactly one step long always run exactly one step.
    while (step > 0 && accumulator_ + 1e-7 >= step) {
        // The tolerance can leave this slightly below zero, which is reset after the loop. With a
        // 0.02 step, a limit of 5 and 0.01 left over, gameDelta is at most 0.09, which gives 5
        // steps.
        accumulator_ -= step;
        Time::inFixedTimeStep = true;
        Time::deltaTime = Time::fixedDeltaTime;
        fixedTime_ += step;
        Time::fixedTime = static_cast<float>(fixedTime_);
        // Repeated per step, since the previous step may have added behaviours.
        scene.RunPendingStarts();
        scene.ForEachActiveBehaviour(&Behaviour::FixedUpdate, kFixedUpdateCallback);
        for (auto& s : systems_) s->FixedStep(Time::fixedDeltaTime);
        Time::inFixedTimeStep = false;
    }
    if (accumulator_ < 0) accumulator_ = 0;

    gameTime_ += gameDelta;
    Time::time = static_cast<float>(gameTime_);
    Time::timeAsDouble = gameTime_;
    // Replaces the fixed step that the loop left in deltaTime.
    Time::deltaTime = gameDelta;

    scene.RunPendingStarts();
    scene.ForEachActiveBehaviour(&Behaviour::Update, kUpdateCallback);
    scheduler_.Run(gameTime_, unscaledTime_, Time::frameCount);
    for (auto& s : systems_) s->AfterUpdate(gameDelta);
    for (auto& s : systems_) s->AnimationPass(gameDelta);
    scene.ForEachActiveBehaviour(&Behaviour::LateUpdate, kLateUpdateCallback);
    scene.FlushDestroyed(gameTime_);
    for (auto& s : systems_) s->EndFrame();
    ++Time::frameCount;
    Time::inFrame = false;
}

void Engine::Shutdown() {
    if (shutDown_) return;
    scene_->BroadcastApplicationQuit();
    scene_->DestroyAll();
    // Comes after DestroyAll, so calls scheduled during destruction are dropped too.
    scheduler_.Clear();
    shutDown_ = true;
}

}  // namespace platform
