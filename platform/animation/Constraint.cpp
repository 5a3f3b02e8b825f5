/*
 * Provides what the concrete constraints share: checked editing of the source list, the weighted
 * source average, and registration with the AnimationSystem. Enabling adds the constraint to the
 * system and disabling takes it out, with `registered_` keeping the two paired. An Evaluate in a
 * derived class first calls WeightedSourcePosition, then hands the total it got to EffectiveWeight
 * to learn how far to move from the object's own placement.
 */
#include "platform/animation/Constraint.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/animation/AnimationSystem.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

namespace platform {

PLATFORM_DEFINE_TYPE(ConstraintSource)
void ConstraintSource::Reflect(TypeBuilder<ConstraintSource>& t) {
    t.Field("sourceTransform", &ConstraintSource::sourceTransform).Field("weight", &ConstraintSource::weight);
}

PLATFORM_DEFINE_TYPE(Constraint)
void Constraint::Reflect(TypeBuilder<Constraint>& t) {
    t.Field("constraintActive", &Constraint::constraintActive)
        .Field("weight", &Constraint::weight)
        .Field("locked", &Constraint::locked)
        .Field("sources", &Constraint::sources);
}

// The path is added only when there is a game object, so a constraint that is not attached to one
// still gets a readable index error.
void Constraint::CheckIndex(int index, const char* call) const {
    if (index >= 0 && index < sourceCount()) return;
    std::string where = GetType().name + " on " + (gameObject() ? transform()->GetPath() : std::string("(no object)"));
    throw std::out_of_range(where + ": " + call + ": source index " + std::to_string(index) + " is out of range (" +
                            std::to_string(sourceCount()) + " sources)");
}

ConstraintSource Constraint::GetSource(int index) const {
    CheckIndex(index, "GetSource");
    return sources[static_cast<size_t>(index)];
}

void Constraint::SetSource(int index, const ConstraintSource& source) {
    CheckIndex(index, "SetSource");
    sources[static_cast<size_t>(index)] = source;
}

int Constraint::AddSource(const ConstraintSource& source) {
    sources.push_back(source);
    return sourceCount() - 1;
}

void Constraint::RemoveSource(int index) {
    CheckIndex(index, "RemoveSource");
    sources.erase(sources.begin() + index);
}

// Sources at x = 0 with weight 1 and x = 10 with weight 3 give 30 / 4 = 7.5 and a total of 4. On
// false `position` is left untouched.
bool Constraint::WeightedSourcePosition(Vector3& position, float& totalWeight) const {
    Vector3 sum;
    totalWeight = 0;
    for (const auto& s : sources) {
        Transform* t = s.sourceTransform.get();
        // A NaN or infinite weight would spread through the sum and ruin the average, so it is
        // skipped like a missing transform.
        if (!t || !std::isfinite(s.weight) || s.weight <= 0) continue;
        sum += t->position() * s.weight;
        totalWeight += s.weight;
    }
    if (totalWeight <= 0) return false;
    position = sum / totalWeight;
    return true;
}

// With weight 0.5, a source total of 0.4 gives 0.2, while a total of 3 is capped at 1 and gives
// 0.5. A weight that is not finite counts as 0.
float Constraint::EffectiveWeight(float totalWeight) const {
    float w = std::isfinite(weight) ? std::clamp(weight, 0.0f, 1.0f) : 0.0f;
    return w * std::min(totalWeight, 1.0f);
}

void Constraint::OnEnable() {
    if (*registered_) return;
    Engine* engine = Engine::Current();
    AnimationSystem* system = engine ? engine->GetSystem<AnimationSystem>() : nullptr;
    if (!system) {
        // `registered_` stays false here, so a later enable tries again.
        Log::Error(GetType().name + " on " + transform()->GetPath() +
                   ": no animation system is installed (InstallAnimation); the constraint does nothing");
        return;
    }
    system->Add(this);
    *registered_ = true;
}

void Constraint::OnDisable() {
    if (!*registered_) return;
    // The engine or the system may already be gone; the flag is cleared even then, so the next
    // enable registers afresh.
    Engine* engine = Engine::Current();
    if (AnimationSystem* system = engine ? engine->GetSystem<AnimationSystem>() : nullptr) system->Remove(this);
    *registered_ = false;
}

}  // namespace platform
