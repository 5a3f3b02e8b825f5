#pragma once
#include <functional>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/Engine.h"

namespace platform {

class Animator;
class Constraint;

// The animation pass: after Update (and the tweens), before LateUpdate. Advances and poses every
// enabled animator on an active object, then applies every enabled constraint, each in the order
// they were enabled. Components add themselves when enabled and leave when disabled or destroyed.
class AnimationSystem : public EngineSystem {
public:
    void AnimationPass(float dt) override;

    // Whether an animator's figure may be seen this frame. Animators it answers false for pose their
    // bones at a lower rate (see Animator::Evaluate). Without one every animator counts as seen.
    using ViewTest = std::function<bool(const Animator&)>;
    void SetViewTest(ViewTest test) { viewTest_ = std::move(test); }
    // What the view test answers for the animator now (true without one).
    bool PosesAtFullRate(const Animator& animator) const { return !viewTest_ || viewTest_(animator); }

    void Add(Animator* animator);
    void Remove(Animator* animator);
    void Add(Constraint* constraint);
    void Remove(Constraint* constraint);
    size_t animatorCount() const;
    size_t constraintCount() const;

private:
    template <class T>
    struct List {
        std::vector<Ref<T>> items;  // empty slots (removed or destroyed) are dropped after each pass
        void Add(T* item);
        void Remove(T* item);
        void Compact();
        size_t Count() const;
    };
    List<Animator> animators_;
    List<Constraint> constraints_;
    int passDepth_ = 0;
    ViewTest viewTest_;
};

// Adds the animation system to the engine (once) and registers the module's types for asset files.
AnimationSystem& InstallAnimation(Engine& engine);

}  // namespace platform
