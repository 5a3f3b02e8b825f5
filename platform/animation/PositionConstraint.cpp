/*
 * Moves an object to its sources' average position plus an offset, once per Evaluate. `own_` keeps
 * the local position from before the move and the one written, which lets the next call tell its
 * own result from a move by other code and blend from the right start.
 */
#include "platform/animation/PositionConstraint.h"

#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(PositionConstraint)
void PositionConstraint::Reflect(TypeBuilder<PositionConstraint>& t) {
    t.Field("translationOffset", &PositionConstraint::translationOffset);
}

void PositionConstraint::Evaluate() {
    Transform* tr = transform();
    if (!constraintActive || !tr) return;
    Own& o = *own_;
    Vector3 ownLocal = o.written && tr->localPosition() == o.writtenLocal ? o.ownLocal : tr->localPosition();

    Vector3 sourcePos;
    float total = 0;
    bool any = WeightedSourcePosition(sourcePos, total);
    if (!locked) {
        // With the object at x = 5 and the sources' average at x = 3 the offset becomes 2. Without
        // a live source the old offset is kept.
        if (any) translationOffset = tr->position() - sourcePos;
        o.written = false;
        return;
    }
    if (!any) {
        // Nothing to follow: the object goes back to its own position.
        if (o.written) tr->SetLocalPosition(ownLocal);
        o.written = false;
        return;
    }
    Transform* parent = tr->parent();
    // The blend runs in world space, so the own position follows a moving parent.
    Vector3 ownWorld = parent ? parent->TransformPoint(ownLocal) : ownLocal;
    tr->SetPosition(Vector3::LerpUnclamped(ownWorld, sourcePos + translationOffset, EffectiveWeight(total)));
    o.ownLocal = ownLocal;
    o.writtenLocal = tr->localPosition();
    o.written = true;
}

}  // namespace platform
