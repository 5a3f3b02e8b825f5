#pragma once
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/scene/Engine.h"
#include "platform/tween/Tween.h"

namespace platform {

// Owns and advances every tween, once per frame in the AfterUpdate phase. Game code goes through
// the static functions of Tween; this class is what they find on the current engine.
class TweenSystem : public EngineSystem {
public:
    void AfterUpdate(float gameDelta) override;

    Tween& Add(std::unique_ptr<Tween> tween);
    int Kill(const Object& target, bool complete);
    bool IsTweening(const Object& target) const;
    int ActiveCount() const;

private:
    void Advance(Tween& t, float gameDelta, int frame);
    // Marks a tween ended without touching its value.
    void End(Tween& t);
    // Ends a tween at its end value and runs its completion action (unless its target is gone).
    void Complete(Tween& t);
    // Frees ended tweens; runs between frames' updates only, never under a caller holding a tween.
    void Sweep();

    // Stable addresses: the references handed out stay valid while the list grows.
    std::vector<std::unique_ptr<Tween>> tweens_;
    // Running tweens per target in creation order, keyed by the target's liveness cell (which each
    // tween keeps alive, so a key is never reused by another object while listed). IsTweening and
    // Kill look only at the target's own tweens.
    std::unordered_map<const ObjectHandle*, std::vector<Tween*>> byTarget_;
    std::vector<std::unique_ptr<Tween>> dead_;  // Sweep's buffer, empty between sweeps
};

// Adds the TweenSystem to the engine (once; a second call returns the one already there).
TweenSystem& InstallTweens(Engine& engine);

}  // namespace platform
