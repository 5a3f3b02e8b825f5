#pragma once
#include <vector>

#include "platform/animation/ResetOnCopy.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Transform.h"

namespace platform {

// One transform a constraint follows, and how much it counts.
struct ConstraintSource {
    PLATFORM_REFLECT_STRUCT(ConstraintSource)
    Ref<Transform> sourceTransform;
    float weight = 1;
};

// Base of the constraints: moves its object after the animators, from weighted sources.
// The sources' weighted average place is what the object follows; weights below zero count as zero.
// When the weights add up to less than 1 the object's own placement makes up the rest, so fading a
// single source's weight from 0 to 1 fades the object onto it. `weight` then blends the result with
// the object's own placement. The own placement is where the object would be without the constraint:
// what game code last set, not last frame's result, so a partial weight does not creep.
// While not `locked` the constraint leaves the object alone and keeps its offset matching the
// object's current placement instead (so locking again does not make it jump).
class Constraint : public Behaviour {
    PLATFORM_REFLECT(Constraint, Behaviour)
public:
    Constraint() = default;
    Constraint(const Constraint&) = default;

    bool constraintActive = true;
    float weight = 1;
    bool locked = true;
    std::vector<ConstraintSource> sources;

    int sourceCount() const { return static_cast<int>(sources.size()); }
    // Index errors throw std::out_of_range naming the constraint, the index and the source count.
    ConstraintSource GetSource(int index) const;
    void SetSource(int index, const ConstraintSource& source);
    int AddSource(const ConstraintSource& source);  // returns its index
    void RemoveSource(int index);
    void SetSources(const std::vector<ConstraintSource>& list) { sources = list; }

    // Applies the constraint once; the animation pass calls it every frame.
    virtual void Evaluate() = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    // The weighted average position of the live sources with a positive weight, and the sum of
    // their weights; false when there is none.
    bool WeightedSourcePosition(Vector3& position, float& totalWeight) const;
    // The share of the constrained placement in the result: weight, scaled down by source weights
    // that add up to less than 1.
    float EffectiveWeight(float totalWeight) const;

private:
    void CheckIndex(int index, const char* call) const;
    ResetOnCopy<bool> registered_;
};

}  // namespace platform
