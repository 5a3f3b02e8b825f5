#pragma once
#include "platform/animation/Constraint.h"

namespace platform {

// Places its object at the weighted average world position of its sources plus translationOffset
// (world space), blended with the object's own position by weight (see Constraint).
class PositionConstraint : public Constraint {
    PLATFORM_REFLECT(PositionConstraint, Constraint)
public:
    Vector3 translationOffset;

    void Evaluate() override;

private:
    struct Own {
        bool written = false;
        Vector3 ownLocal;      // the local position the object had before the constraint moved it
        Vector3 writtenLocal;  // what the constraint left; anything else means game code moved it
    };
    ResetOnCopy<Own> own_;
};

}  // namespace platform
