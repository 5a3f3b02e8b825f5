#include "game/level/Cam.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "game/level/Player.h"
#include "platform/animation/LookAtConstraint.h"
#include "platform/animation/PositionConstraint.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/Tween.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(CamBlend)
void CamBlend::Reflect(TypeBuilder<CamBlend>& t) {
    t.Field("constraint", &CamBlend::constraint)
        .Field("source", &CamBlend::source)
        .Field("from", &CamBlend::from)
        .Field("to", &CamBlend::to)
        .Field("duration", &CamBlend::duration);
}

// Its slot in the game's registry.
static const HLBehaviour::RegistrySlot<Cam> registrySlot(HLBehaviour::CAM);

PLATFORM_DEFINE_TYPE(Cam)
void Cam::Reflect(TypeBuilder<Cam>& t) {
    t.Field("hlCamera", &Cam::hlCamera)
        .Field("minHorizontalFieldOfView", &Cam::minHorizontalFieldOfView)
        .Field("maxFieldOfView", &Cam::maxFieldOfView)
        .Field("constraint", &Cam::constraint)
        .Field("lookat", &Cam::lookat)
        .Field("ears", &Cam::ears)
        .Field("_changeTarget", &Cam::_changeTarget)
        .Field("_blend", &Cam::_blend)
        .Field("_fieldOfView", &Cam::_fieldOfView);
}

namespace {
std::string Where(const Cam& cam) {
    return "Cam on '" + (cam.gameObject() ? cam.transform()->GetPath() : std::string("(no object)")) + "'";
}
}  // namespace

void Cam::Follow(Transform* target, float timing) {
    if (timing < 0) {
        Log::Error(Where(*this) + ": Follow: timing must be 0 or more seconds, got " + std::to_string(timing) +
                   "; following at once");
        timing = 0;
    }
    // The weight animations all run on this behaviour: stopping them leaves the weights where they
    // have got to, so the next cross-fade starts from there.
    bool anyRan = false;
    for (const CamBlend& b : _blend) anyRan = anyRan || b.source >= 0;
    if (anyRan) Tween::Kill(*this, false);

    if (constraint)
        ChangeTargetSource(constraint.get(), target, timing, 0);
    else
        Log::Error(Where(*this) + ": no position constraint set; the rig cannot follow");
    if (lookat)
        ChangeTargetSource(lookat.get(), target, timing, 2);
    else
        Log::Error(Where(*this) + ": no look-at constraint set; the rig cannot turn");
    _changeTarget = !_changeTarget;
    SetOffset();
}

void Cam::ChangeTargetSource(Constraint* constraintChange, Transform* target, float timing, int index) {
    if (!constraintChange) return;
    if (index < 0 || index > 2) {
        Log::Error(Where(*this) + ": ChangeTargetSource: entry " + std::to_string(index) + " is not 0 or 2");
        return;
    }
    if (_blend.size() < 4) _blend.resize(4);
    // A rig set up with fewer than two sources gets empty ones, so the cross-fade has both slots.
    while (constraintChange->sourceCount() < 2) constraintChange->AddSource({nullptr, 0});

    auto copies = std::make_shared<std::array<ConstraintSource, 2>>();
    (*copies)[0] = constraintChange->GetSource(0);
    (*copies)[1] = constraintChange->GetSource(1);
    float ends[2];
    if (_changeTarget) {
        (*copies)[0].sourceTransform = target;
        ends[0] = 1;
        ends[1] = 0;
    } else {
        (*copies)[1].sourceTransform = target;
        ends[0] = 0;
        ends[1] = 1;
    }

    Ref<Constraint> weak(constraintChange);
    for (int slot = 0; slot < 2; ++slot) {
        CamBlend& record = _blend[static_cast<size_t>(index + slot)];
        record.constraint = weak;
        record.source = slot;
        record.from = (*copies)[slot].weight;
        record.to = ends[slot];
        record.duration = timing;
        // Each step writes the whole copy back, so the new target reaches the constraint with the
        // first step of the animation.
        Tween::To(
            *this, [copies, slot] { return (*copies)[slot].weight; },
            [copies, slot, weak](float w) {
                (*copies)[slot].weight = w;
                if (weak && weak->sourceCount() > slot) weak->SetSource(slot, (*copies)[slot]);
            },
            ends[slot], timing)
            .SetEase(Ease::Linear);
    }
}

void Cam::SetOffset() {
    if (!constraint) return;
    // Without a horde the range is its minimum.
    float range = PLAYER ? PLAYER->GetRange() : 1.0f;
    float k = range / 4.25f + 0.75f;
    constraint->translationOffset = Vector3(0, 6 * k, 8 * k);
    // The rig looks at its target from the offset away, so the target is that far straight ahead.
    if (ears) ears->SetLocalPosition(Vector3(0, 0, constraint->translationOffset.Magnitude()));
}

void Cam::Pause() {
    if (constraint) constraint->SetEnabled(false);
}

void Cam::Launch() {
    if (constraint) constraint->SetEnabled(true);
}

void Cam::Reset() {}

void Cam::Awake() {
    HLBehaviour::Awake();
    if (hlCamera) _fieldOfView = hlCamera->fieldOfView;
}

void Cam::LateUpdate() {
    if (hlCamera) hlCamera->fieldOfView = FieldOfViewFor(hlCamera->aspect());
}

float Cam::FieldOfViewFor(float aspect) const {
    if (!(minHorizontalFieldOfView > 0) || !(aspect > 0)) return _fieldOfView;
    // Across and up the screen the half-angles' tangents differ by the aspect.
    const float across = std::tan(0.5f * minHorizontalFieldOfView * Mathf::Deg2Rad);
    const float needed = 2 * std::atan(across / aspect) * Mathf::Rad2Deg;
    return std::clamp(needed, _fieldOfView, std::max(_fieldOfView, maxFieldOfView));
}

}  // namespace Hollin
