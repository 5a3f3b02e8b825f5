#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Object.h"

namespace platform {

// Something that owns scheduled calls. Bumping the epoch drops every call it scheduled before.
class ScheduleOwner {
public:
    virtual ~ScheduleOwner() = default;
    uint32_t ScheduleEpoch() const { return scheduleEpoch_; }
    void DropScheduledCalls() { ++scheduleEpoch_; }

private:
    uint32_t scheduleEpoch_ = 0;
};

enum class Clock { Game, Unscaled };

// Delayed and repeating calls owned by objects. Runs once per frame after Update. A call is due at
// the earliest on the frame after it was scheduled, so a delay of 0 never runs inside its caller.
// Calls whose owner was destroyed, or whose owner dropped its calls (deactivation, cancel), never run.
class Scheduler {
public:
    struct Call {
        RefBase ownerRef;
        ScheduleOwner* owner = nullptr;
        uint32_t epoch = 0;
        Clock clock = Clock::Game;
        double due = 0;
        float repeat = -1;  // seconds between repeats; negative for a one-shot call
        int scheduledFrame = 0;
        std::string name;   // method name for calls by name, empty otherwise
        std::shared_ptr<std::function<void()>> fn;  // shared so running a call never copies it
        bool cancelled = false;
    };

    void Add(const Object& ownerObject, ScheduleOwner& owner, float delay, std::function<void()> fn,
             Clock clock = Clock::Game, float repeat = -1, std::string name = {});
    // Cancels the owner's pending calls scheduled by this method name.
    void CancelByName(const ScheduleOwner& owner, const std::string& name);
    bool IsPending(const ScheduleOwner& owner, const std::string& name) const;
    size_t PendingCount() const;

    // Runs every due call; gameTime and unscaledTime are the clocks after this frame's advance.
    void Run(double gameTime, double unscaledTime, int frame);
    void Clear() { calls_.clear(); }

private:
    bool Alive(const Call& c) const { return !c.cancelled && c.ownerRef.IsAlive() && c.owner->ScheduleEpoch() == c.epoch; }
    std::vector<Call> calls_;
    std::vector<Call> added_;  // scheduled while Run is running
    bool running_ = false;
};

}  // namespace platform
