/*
 * Aims an object at its sources once per Evaluate and remembers in `own_` both the rotation it
 * replaced and the one it left. The next call compares the two with the transform to recover the
 * object's own rotation, so that a partial weight blends from there and not from the last result.
 */
#include "platform/animation/LookAtConstraint.h"

#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(LookAtConstraint)
void LookAtConstraint::Reflect(TypeBuilder<LookAtConstraint>& t) {
    t.Field("roll", &LookAtConstraint::roll)
        .Field("useUpObject", &LookAtConstraint::useUpObject)
        .Field("worldUpObject", &LookAtConstraint::worldUpObject)
        .Field("rotationOffset", &LookAtConstraint::rotationOffset);
}

void LookAtConstraint::Evaluate() {
    Transform* tr = transform();
    if (!constraintActive || !tr) return;
    Own& o = *own_;
    // An exact match with the last written rotation means nobody else has turned the object, so
    // the remembered own rotation still holds. Otherwise the current one becomes the new own
    // rotation.
    Quaternion ownLocal = o.written && tr->localRotation() == o.writtenLocal ? o.ownLocal : tr->localRotation();
    Transform* parent = tr->parent();
    Quaternion ownWorld = parent ? parent->rotation() * ownLocal : ownLocal;

    Vector3 target;
    float total = 0;
    bool any = WeightedSourcePosition(target, total);
    Vector3 here = tr->position();
    Vector3 sight = target - here;
    // The threshold is a squared length: closer than 1e-6 units there is no usable direction.
    if (!any || sight.SqrMagnitude() < 1e-12f) {
        // Nothing to look at: the object keeps its own rotation.
        if (o.written) tr->SetLocalRotation(ownLocal);
        o.written = false;
        return;
    }
    Quaternion aim;
    Vector3 toUp = useUpObject && worldUpObject ? worldUpObject->position() - here : Vector3::zero();
    if (toUp.SqrMagnitude() > 1e-12f)
        aim = Quaternion::LookRotation(sight, toUp);
    else
        aim = Quaternion::LookRotation(sight, Vector3::up()) * Quaternion::Euler(0, 0, roll);

    if (!locked) {
        // Solves aim * rotationOffset = current rotation, so locking again at full weight
        // reproduces the present pose.
        rotationOffset = Quaternion::Inverse(aim) * tr->rotation();
        o.written = false;
        return;
    }
    tr->SetRotation(Quaternion::Slerp(ownWorld, aim * rotationOffset, EffectiveWeight(total)));
    o.ownLocal = ownLocal;
    // Read back after SetRotation, because the exact comparison in the next call needs the local
    // value as the transform holds it.
    o.writtenLocal = tr->localRotation();
    o.written = true;
}

}  // namespace platform
