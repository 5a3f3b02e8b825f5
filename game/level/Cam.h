#pragma once
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/animation/Constraint.h"
#include "platform/scene/Transform.h"

namespace platform {
class Camera;
class PositionConstraint;
class LookAtConstraint;
}  // namespace platform

namespace Hollin {

// One weight animation of the rig: the weight of source `source` of `constraint` moving from `from` to
// `to` over `duration` seconds. The animation itself runs on the value-animation facility, bound to
// the constraint; this record says what it is and whether it ever ran.
struct CamBlend {
    PLATFORM_REFLECT_STRUCT(CamBlend)
    platform::Ref<platform::Constraint> constraint;
    int source = -1;  // -1: never ran
    float from = 0;
    float to = 0;
    float duration = 0;
};

// The camera rig: follows the leader from above and behind along world z, at a distance that grows
// with the horde, and glides to a new leader. A position constraint moves the rig and a look-at
// constraint turns it; each has two sources, and a change of target puts the new target into the
// other source and cross-fades the two weights linearly.
class Cam : public HLBehaviour {
    PLATFORM_REFLECT(Cam, HLBehaviour)
public:
    // The rendering camera of the rig; joystick directions are taken relative to it.
    platform::Ref<platform::Camera> hlCamera;
    // What the camera takes in across the screen, in degrees: on a screen too narrow for it at the
    // camera's own vertical field of view (a tall phone), the vertical field opens up to keep it, to at
    // most maxFieldOfView. 0 leaves the camera's field alone.
    float minHorizontalFieldOfView = 0;
    float maxFieldOfView = 100;
    // Moves the rig: two sources and the translation offset.
    platform::Ref<platform::PositionConstraint> constraint;
    // Turns the rig: two sources.
    platform::Ref<platform::LookAtConstraint> lookat;
    // Where the player hears from (the object with the scene's audio listener), a child of the rig: kept
    // on the line of sight at the followed figure, so a bite beside the king is heard beside the king,
    // panned as the camera sees it. Optional.
    platform::Ref<platform::Transform> ears;

    // Follows `target`, cross-fading from the current target over `timing` seconds (0: at the next
    // animation step). Alternates the source slot the target goes to, then recomputes the offset.
    void Follow(platform::Transform* target, float timing);
    // Offset from the horde's range r: (0, 6k, 8k) with k = r / 4.25 + 0.75. Jumps, not animated; the
    // ears move with it to the followed figure.
    void SetOffset();
    // Stops the rig's position following, and resumes it.
    void Pause();
    void Launch();
    // Level reset: the rig keeps its state between levels.
    void Reset();

    void Awake() override;
    // Fits the camera's vertical field of view to the screen's shape (FieldOfViewFor).
    void LateUpdate() override;
    // The vertical field of view for a screen of width / height `aspect`: the camera's own, widened so
    // that the field across the screen is at least minHorizontalFieldOfView, within maxFieldOfView.
    float FieldOfViewFor(float aspect) const;

    // Puts `target` into the slot chosen by `_changeTarget` and starts the two weight animations of
    // `constraintChange` as entries `index` and `index` + 1 of `_blend`.
    void ChangeTargetSource(platform::Constraint* constraintChange, platform::Transform* target, float timing,
                            int index);

    // The slot the next target goes to: true slot 0, false slot 1.
    bool changeTarget() const { return _changeTarget; }
    const CamBlend& blend(int index) const { return _blend.at(static_cast<size_t>(index)); }

private:
    bool _changeTarget = true;
    // The camera's own vertical field of view, as the scene set it.
    float _fieldOfView = 60;
    // [0], [1]: the sources of `constraint`; [2], [3]: the sources of `lookat`.
    std::vector<CamBlend> _blend = std::vector<CamBlend>(4);
};

}  // namespace Hollin
