/*
 * Validates keyframed clips and samples them at a given time. Validation throws at the first
 * problem and establishes the increasing key times that the binary search in sampling depends on.
 * A caller first turns its running state time into a clip time, then samples rotations and the
 * root offset with it. Sampling changes nothing in the clip.
 */
#include "platform/animation/AnimationClip.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>

#include "platform/animation/PoseMath.h"
#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(RotationKey)
void RotationKey::Reflect(TypeBuilder<RotationKey>& t) { t.Field("time", &RotationKey::time).Field("value", &RotationKey::value); }

PLATFORM_DEFINE_TYPE(BoneRotationCurve)
void BoneRotationCurve::Reflect(TypeBuilder<BoneRotationCurve>& t) {
    t.Field("path", &BoneRotationCurve::path).Field("keys", &BoneRotationCurve::keys);
}

PLATFORM_DEFINE_TYPE(Vector3Key)
void Vector3Key::Reflect(TypeBuilder<Vector3Key>& t) { t.Field("time", &Vector3Key::time).Field("value", &Vector3Key::value); }

PLATFORM_DEFINE_TYPE(AnimationEvent)
void AnimationEvent::Reflect(TypeBuilder<AnimationEvent>& t) {
    t.Field("time", &AnimationEvent::time)
        .Field("functionName", &AnimationEvent::functionName)
        .Field("intParameter", &AnimationEvent::intParameter);
}

PLATFORM_DEFINE_TYPE(AnimationClip)
void AnimationClip::Reflect(TypeBuilder<AnimationClip>& t) {
    t.Field("length", &AnimationClip::length)
        .Field("isLooping", &AnimationClip::isLooping)
        .Field("rotationCurves", &AnimationClip::rotationCurves)
        .Field("rootOffsetCurve", &AnimationClip::rootOffsetCurve)
        .Field("events", &AnimationClip::events);
}

namespace {

// Stream formatting keeps messages short: 1.2 prints as "1.2", where std::to_string would give
// "1.200000".
std::string Num(float v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Key times must lie inside the clip and strictly increase.
template <class Key>
void CheckKeys(const std::vector<Key>& keys, float length, const std::string& place, const std::string& file) {
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string at = place + "[" + std::to_string(i) + "].time";
        float t = keys[i].time;
        // The finite test is needed because NaN compares false with both bounds and would pass
        // them. A key exactly at the clip's length is allowed.
        if (!std::isfinite(t) || t < 0 || t > length)
            throw AssetError(file, at, "key time " + Num(t) + " is outside the clip (0 to " + Num(length) + ")");
        // Equal times are refused too, so the span between two neighbouring keys is positive.
        if (i > 0 && t <= keys[i - 1].time)
            throw AssetError(file, at, "key times must increase: " + Num(t) + " follows " + Num(keys[i - 1].time));
    }
}

// Index of the last key at or before t, or -1 when t is before the first key.
template <class Key>
long KeyBefore(const std::vector<Key>& keys, float t) {
    // upper_bound gives the first key after t, and the one before it is the answer. With keys at
    // 0, 0.5 and 1, t = 0.5 finds index 2 and returns 1, while t = -0.1 finds index 0 and returns
    // -1.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float v, const Key& k) { return v < k.time; });
    return static_cast<long>(it - keys.begin()) - 1;
}

}  // namespace

// The length is checked first because the range checks on keys and events all measure against it.
void AnimationClip::Validate(const std::string& file, const std::string& prefix) const {
    if (!std::isfinite(length) || length <= 0)
        throw AssetError(file, prefix + "length", "the clip length must be greater than 0, found " + Num(length));
    std::set<std::string> paths;
    for (size_t i = 0; i < rotationCurves.size(); ++i) {
        const auto& c = rotationCurves[i];
        std::string place = prefix + "rotationCurves[" + std::to_string(i) + "]";
        if (!paths.insert(c.path).second)
            throw AssetError(file, place + ".path", "a second curve for bone \"" + c.path + "\"");
        if (c.keys.empty()) throw AssetError(file, place + ".keys", "a curve needs at least one key");
        CheckKeys(c.keys, length, place + ".keys", file);
    }
    // Unlike a rotation curve, this one may be empty: the check then has no keys to look at and
    // passes.
    CheckKeys(rootOffsetCurve, length, prefix + "rootOffsetCurve", file);
    for (size_t i = 0; i < events.size(); ++i) {
        std::string place = prefix + "events[" + std::to_string(i) + "]";
        const auto& e = events[i];
        if (!std::isfinite(e.time) || e.time < 0 || e.time > length)
            throw AssetError(file, place + ".time",
                             "event time " + Num(e.time) + " is outside the clip (0 to " + Num(length) + ")");
        if (e.functionName.empty()) throw AssetError(file, place + ".functionName", "an event needs a function name");
    }
}

// Flooring makes negative times wrap as well: in a looping clip of length 2, -0.5 gives 1.5 and 2
// gives 0, whereas a clip that does not loop holds at 2.
float AnimationClip::ClipTime(double stateSeconds) const {
    // Written as a negation so that a NaN length also ends here, before the division.
    if (!(length > 0)) return 0;
    double len = length;
    double t = isLooping ? stateSeconds - std::floor(stateSeconds / len) * len : std::clamp(stateSeconds, 0.0, len);
    // The last clamp catches rounding in the wrap, and narrowing to float waits until the value is
    // within the clip.
    return static_cast<float>(std::clamp(t, 0.0, len));
}

// The pointer refers into rotationCurves, so it is valid only until that vector changes.
const BoneRotationCurve* AnimationClip::FindCurve(const std::string& path) const {
    for (const auto& c : rotationCurves)
        if (c.path == path) return &c;
    return nullptr;
}

Quaternion AnimationClip::SampleRotation(size_t index, float t) const {
    return index < rotationCurves.size() ? SampleRotation(rotationCurves[index], t) : Quaternion::identity();
}

Quaternion AnimationClip::SampleRotation(const BoneRotationCurve& curve, float t) {
    const auto& keys = curve.keys;
    if (keys.empty()) return Quaternion::identity();
    long i = KeyBefore(keys, t);
    if (i < 0) return keys.front().value;
    // Covers times at or after the last key, and a curve with a single key.
    if (static_cast<size_t>(i) + 1 >= keys.size()) return keys.back().value;
    const RotationKey& a = keys[static_cast<size_t>(i)];
    const RotationKey& b = keys[static_cast<size_t>(i) + 1];
    float span = b.time - a.time;
    // With keys at 0.25 and 0.75, t = 0.5 blends halfway. The span test avoids dividing by zero
    // for keys that never went through Validate.
    return posemath::SlerpUnit(a.value, b.value, span > 0 ? (t - a.time) / span : 1.0f);
}

// Brackets t as SampleRotation does; the animator adds the result to its rest position.
Vector3 AnimationClip::SampleRootOffset(float t) const {
    const auto& keys = rootOffsetCurve;
    if (keys.empty()) return Vector3::zero();
    long i = KeyBefore(keys, t);
    if (i < 0) return keys.front().value;
    if (static_cast<size_t>(i) + 1 >= keys.size()) return keys.back().value;
    const Vector3Key& a = keys[static_cast<size_t>(i)];
    const Vector3Key& b = keys[static_cast<size_t>(i) + 1];
    float span = b.time - a.time;
    return Vector3::Lerp(a.value, b.value, span > 0 ? (t - a.time) / span : 1.0f);
}

}  // namespace platform
