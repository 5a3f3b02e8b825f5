#include "platform/tween/TweenSystem.h"

#include <algorithm>

#include "platform/time/Time.h"

namespace platform {

namespace {
// Same tolerance as the scheduler's: a delay or duration that is a whole number of frames must not
// slip one frame through float rounding of the frame times.
constexpr double kEpsilon = 1e-5;
}  // namespace

Tween& TweenSystem::Add(std::unique_ptr<Tween> tween) {
    Tween& t = *tween;
    // Between frames, the coming frame already counts as the next one.
    t.createdFrame_ = Time::inFrame ? Time::frameCount : Time::frameCount - 1;
    byTarget_[t.target_.get()].push_back(&t);
    tweens_.push_back(std::move(tween));
    return t;
}

void TweenSystem::End(Tween& t) {
    if (t.ended_) return;
    t.ended_ = true;
    auto it = byTarget_.find(t.target_.get());
    if (it == byTarget_.end()) return;
    auto& list = it->second;
    if (auto pos = std::find(list.begin(), list.end(), &t); pos != list.end()) list.erase(pos);
    if (list.empty()) byTarget_.erase(it);
}

void TweenSystem::Complete(Tween& t) {
    if (t.ended_) return;
    End(t);
    if (!t.TargetAlive()) return;
    t.ApplyEnd();
    // The setter may have destroyed the target; a dead target gets no completion.
    if (!t.TargetAlive()) return;
    // Moved out: the action may create tweens (growing the list) or kill this one's target.
    auto action = std::move(t.onComplete_);
    t.onComplete_ = nullptr;
    if (action) action();
}

void TweenSystem::Advance(Tween& t, float gameDelta, int frame) {
    if (t.ended_) return;
    if (!t.TargetAlive()) {
        End(t);
        return;
    }
    if (t.createdFrame_ >= frame) return;
    double step = t.unscaled_ ? Time::unscaledDeltaTime : gameDelta;
    if (!t.begun_) {
        t.waited_ += step;
        if (t.waited_ + kEpsilon < t.delay_) return;
        // The part of this frame left over after the delay already counts toward the tween.
        step = std::max(0.0, t.waited_ - t.delay_);
        t.begun_ = true;
        t.Begin();
        // The getter is game code: it may have killed the tween or destroyed the target.
        if (t.ended_) return;
        if (!t.TargetAlive()) {
            End(t);
            return;
        }
    }
    t.elapsed_ += step;
    if (t.elapsed_ + kEpsilon >= t.duration_)
        Complete(t);
    else
        t.Apply(EaseValue(t.ease_, static_cast<float>(t.elapsed_ / t.duration_)));
}

void TweenSystem::AfterUpdate(float gameDelta) {
    const int frame = Time::frameCount;
    // Tweens created by setters and completion actions are appended past `count`; they wait for the
    // next frame anyway. Indexing (not iterators) because the list may grow meanwhile.
    const size_t count = tweens_.size();
    for (size_t i = 0; i < count; ++i) Advance(*tweens_[i], gameDelta, frame);
    Sweep();
}

void TweenSystem::Sweep() {
    for (auto& t : tweens_)
        if (!t->ended_ && !t->TargetAlive()) End(*t);
    // Ended tweens are destroyed only after the list is compact again: destroying a tween destroys
    // its functions and whatever they captured.
    // The list of the dead keeps its capacity from one sweep to the next (a sweep in the middle of
    // this one, from a destructor, starts a list of its own).
    std::vector<std::unique_ptr<Tween>> dead;
    dead.swap(dead_);
    size_t keep = 0;
    for (size_t i = 0; i < tweens_.size(); ++i) {
        if (tweens_[i]->ended_)
            dead.push_back(std::move(tweens_[i]));
        else
            tweens_[keep++] = std::move(tweens_[i]);
    }
    tweens_.resize(keep);
    dead.clear();
    if (dead.capacity() > dead_.capacity()) dead_.swap(dead);
}

int TweenSystem::Kill(const Object& target, bool complete) {
    auto it = byTarget_.find(target.Handle().get());
    if (it == byTarget_.end()) return 0;
    // A copy: ending tweens edits the list, and completion actions may create tweens of the same
    // target (which this call leaves running) or kill some of these (which are then skipped).
    std::vector<Tween*> hits = it->second;
    int killed = 0;
    for (Tween* t : hits) {
        if (t->ended_) continue;
        ++killed;
        if (complete)
            Complete(*t);
        else
            End(*t);
    }
    return killed;
}

bool TweenSystem::IsTweening(const Object& target) const { return byTarget_.count(target.Handle().get()) > 0; }

int TweenSystem::ActiveCount() const {
    int n = 0;
    for (const auto& t : tweens_) n += t->IsActive() ? 1 : 0;
    return n;
}

TweenSystem& InstallTweens(Engine& engine) {
    if (auto* existing = engine.GetSystem<TweenSystem>()) return *existing;
    return static_cast<TweenSystem&>(*engine.AddSystem(std::make_unique<TweenSystem>()));
}

}  // namespace platform
