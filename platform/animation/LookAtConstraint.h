#pragma once
#include "platform/animation/Constraint.h"

namespace platform {

// Turns its object so that its forward points at the weighted average position of its sources,
// blended with the object's own rotation by weight (see Constraint). The up direction is the world's
// up rolled by `roll` degrees about the line of sight, or with useUpObject the direction from the
// object to worldUpObject. rotationOffset is applied after the aim, in the object's aimed frame.
class LookAtConstraint : public Constraint {
    PLATFORM_REFLECT(LookAtConstraint, Constraint)
public:
    float roll = 0;
    bool useUpObject = false;
    Ref<Transform> worldUpObject;
    Quaternion rotationOffset;

    void Evaluate() override;

private:
    struct Own {
        bool written = false;
        Quaternion ownLocal;
        Quaternion writtenLocal;
    };
    ResetOnCopy<Own> own_;
};

}  // namespace platform
