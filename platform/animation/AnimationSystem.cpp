/*
 * Keeps the registered animators and constraints and evaluates them in each animation pass.
 * Components may come and go while a pass runs, so removal only empties a slot and the outermost
 * pass closes the gaps at its end.
 */
#include "platform/animation/AnimationSystem.h"

#include <algorithm>

#include "platform/animation/AnimationClip.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LookAtConstraint.h"
#include "platform/animation/PositionConstraint.h"

namespace platform {

template <class T>
void AnimationSystem::List<T>::Add(T* item) {
    // Keeps one slot per component; a second would advance an animator twice in one pass.
    for (const auto& r : items)
        if (r.get() == item) return;
    items.emplace_back(item);
}

template <class T>
void AnimationSystem::List<T>::Remove(T* item) {
    // Erasing here would shift later items under the index of a running pass, and one of them
    // would be skipped.
    for (auto& r : items)
        if (r.get() == item) r = nullptr;
}

template <class T>
void AnimationSystem::List<T>::Compact() {
    items.erase(std::remove_if(items.begin(), items.end(), [](const Ref<T>& r) { return !r; }), items.end());
}

template <class T>
size_t AnimationSystem::List<T>::Count() const {
    // Emptied slots stay in the vector until the next compaction, so its size can exceed this
    // count.
    return static_cast<size_t>(std::count_if(items.begin(), items.end(), [](const Ref<T>& r) { return bool(r); }));
}

void AnimationSystem::Add(Animator* a) { animators_.Add(a); }
void AnimationSystem::Remove(Animator* a) { animators_.Remove(a); }
void AnimationSystem::Add(Constraint* c) { constraints_.Add(c); }
void AnimationSystem::Remove(Constraint* c) { constraints_.Remove(c); }
size_t AnimationSystem::animatorCount() const { return animators_.Count(); }
size_t AnimationSystem::constraintCount() const { return constraints_.Count(); }

void AnimationSystem::AnimationPass(float dt) {
    ++passDepth_;
    // Indexing, not iterators: an event handler may enable more components (they wait a frame).
    for (size_t i = 0, n = animators_.items.size(); i < n; ++i)
        if (Animator* a = animators_.items[i].get(); a && a->isActiveAndEnabled()) a->Evaluate(dt, &viewTest_);
    // Constraints after the animators, so that they follow this frame's pose.
    for (size_t i = 0, n = constraints_.items.size(); i < n; ++i)
        if (Constraint* c = constraints_.items[i].get(); c && c->isActiveAndEnabled()) c->Evaluate();
    // Only the outermost pass compacts: if a nested one did, the outer loop could run past the
    // shortened vector, since it fixed its end beforehand.
    if (--passDepth_ == 0) {
        animators_.Compact();
        constraints_.Compact();
    }
}

AnimationSystem& InstallAnimation(Engine& engine) {
    // Naming the types links their registration into the program, so asset files can use them.
    AnimationClip::StaticType();
    Animator::StaticType();
    PositionConstraint::StaticType();
    LookAtConstraint::StaticType();
    // A repeated call returns the installed system, keeping its registered components and view
    // test.
    if (auto* s = engine.GetSystem<AnimationSystem>()) return *s;
    return *static_cast<AnimationSystem*>(engine.AddSystem(std::make_unique<AnimationSystem>()));
}

}  // namespace platform
