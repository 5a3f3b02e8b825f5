#include "platform/time/Scheduler.h"

#include "platform/time/Time.h"

namespace platform {

void Scheduler::Add(const Object& ownerObject, ScheduleOwner& owner, float delay, std::function<void()> fn, Clock clock,
                    float repeat, std::string name) {
    Call c;
    c.ownerRef = RefBase(&ownerObject);
    c.owner = &owner;
    c.epoch = owner.ScheduleEpoch();
    c.clock = clock;
    double now = clock == Clock::Game ? Time::timeAsDouble : Time::unscaledTimeAsDouble;
    c.due = now + (delay > 0 ? delay : 0);
    c.repeat = repeat;
    // Between frames, the coming frame already counts as the next one.
    c.scheduledFrame = Time::inFrame ? Time::frameCount : Time::frameCount - 1;
    c.name = std::move(name);
    c.fn = std::make_shared<std::function<void()>>(std::move(fn));
    (running_ ? added_ : calls_).push_back(std::move(c));
}

void Scheduler::CancelByName(const ScheduleOwner& owner, const std::string& name) {
    for (auto* list : {&calls_, &added_})
        for (auto& c : *list)
            if (c.owner == &owner && c.name == name) c.cancelled = true;
}

bool Scheduler::IsPending(const ScheduleOwner& owner, const std::string& name) const {
    for (const auto* list : {&calls_, &added_})
        for (const auto& c : *list)
            if (c.owner == &owner && c.name == name && Alive(c)) return true;
    return false;
}

size_t Scheduler::PendingCount() const {
    size_t n = 0;
    for (const auto* list : {&calls_, &added_})
        for (const auto& c : *list) n += Alive(c) ? 1 : 0;
    return n;
}

void Scheduler::Run(double gameTime, double unscaledTime, int frame) {
    running_ = true;
    // Small tolerance so that a delay which is a whole number of steps does not slip a frame
    // through float rounding of the clock.
    constexpr double kEpsilon = 1e-5;
    size_t keep = 0;
    for (size_t i = 0; i < calls_.size(); ++i) {
        Call& c = calls_[i];
        if (!Alive(c)) continue;
        double now = c.clock == Clock::Game ? gameTime : unscaledTime;
        if (c.scheduledFrame < frame && c.due <= now + kEpsilon) {
            auto fn = c.fn;  // the call may cancel itself; keep its function alive while it runs
            if (c.repeat >= 0) {
                c.due += c.repeat > 0 ? c.repeat : 0;
                c.scheduledFrame = frame;
            } else {
                c.cancelled = true;
            }
            (*fn)();
            if (!Alive(calls_[i])) continue;
        }
        if (keep != i) calls_[keep] = std::move(calls_[i]);
        ++keep;
    }
    calls_.resize(keep);
    for (auto& c : added_) calls_.push_back(std::move(c));
    added_.clear();
    running_ = false;
}

}  // namespace platform
