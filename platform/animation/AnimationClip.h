#pragma once
#include <string>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace platform {

// One key of a bone rotation curve: a local rotation (written as Euler degrees in files) at a time
// in seconds from the start of the clip.
struct RotationKey {
    PLATFORM_REFLECT_STRUCT(RotationKey)
    float time = 0;
    Quaternion value;
};

// The local rotation of one bone over the clip. `path` names the bone relative to the animator's
// object ("Hips/Spine/Head"); an empty path is the animator's object itself.
struct BoneRotationCurve {
    PLATFORM_REFLECT_STRUCT(BoneRotationCurve)
    std::string path;
    std::vector<RotationKey> keys;  // increasing time
};

// One key of the root offset curve.
struct Vector3Key {
    PLATFORM_REFLECT_STRUCT(Vector3Key)
    float time = 0;
    Vector3 value;
};

// A named call at a time of the clip, made on the behaviours of the animator's object. A method that
// takes an int receives `intParameter`.
struct AnimationEvent {
    PLATFORM_REFLECT_STRUCT(AnimationEvent)
    float time = 0;
    std::string functionName;
    int intParameter = 0;
};

// Keyframed bone rotations, an optional offset of the animator's object from its rest position, and
// timed events. Loaded from a data asset:
//   {"type": "AnimationClip", "fields": {"length": 1.2, "isLooping": true,
//     "rotationCurves": [{"path": "Hips/Spine", "keys": [{"time": 0, "value": [0, 0, 0]}, ...]}],
//     "rootOffsetCurve": [{"time": 0, "value": [0, 0, 0]}, ...],
//     "events": [{"time": 0.4, "functionName": "FootStep"}, {"time": 0.6, "functionName": "Trip", "intParameter": 4}]}}
// Between keys rotations are interpolated with Slerp and offsets linearly; before the first key and
// after the last the nearest key holds.
class AnimationClip : public Asset {
    PLATFORM_REFLECT(AnimationClip, Asset)
public:
    float length = 1;  // seconds
    bool isLooping = false;
    std::vector<BoneRotationCurve> rotationCurves;
    std::vector<Vector3Key> rootOffsetCurve;  // empty: the clip does not move the animator's object
    std::vector<AnimationEvent> events;

    // Refuses a clip whose curves or events cannot be played: throws AssetError naming `file`, the
    // field (after `placePrefix`) and the problem. Loading calls it; clips built in code may too.
    void Validate(const std::string& file, const std::string& placePrefix = "") const;
    void OnLoaded(const std::string& file) override { Validate(file, "fields."); }

    // The clip time (in [0, length]) that a state playing for `stateSeconds` shows: wrapped for a
    // looping clip, held at the ends otherwise.
    float ClipTime(double stateSeconds) const;

    // Curve lookup by bone path; null when the clip does not animate that bone.
    const BoneRotationCurve* FindCurve(const std::string& path) const;
    // The rotation of curve `index` at clip time `t`; identity for a curve without keys.
    Quaternion SampleRotation(size_t index, float t) const;
    static Quaternion SampleRotation(const BoneRotationCurve& curve, float t);
    bool hasRootOffset() const { return !rootOffsetCurve.empty(); }
    // The root offset at clip time `t`; zero when the clip has no root offset curve.
    Vector3 SampleRootOffset(float t) const;
};

}  // namespace platform
