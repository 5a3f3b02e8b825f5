#pragma once
// The plain data of an animator's state machine, as asset files write it (see Animator.h).
#include <string>
#include <vector>

#include "platform/animation/AnimationClip.h"
#include "platform/core/Reflection.h"

namespace platform {

enum class AnimatorControllerParameterType { Float, Bool, Trigger };
template <>
struct EnumNames<AnimatorControllerParameterType> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"Float", "Bool", "Trigger"};
};

// A named value that game code sets and transitions test.
struct AnimatorControllerParameter {
    PLATFORM_REFLECT_STRUCT(AnimatorControllerParameter)
    bool operator==(const AnimatorControllerParameter&) const = default;
    std::string name;
    AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
    float defaultFloat = 0;    // initial value of a Float
    bool defaultBool = false;  // initial value of a Bool (a Trigger starts unset)
};

// One state: a clip played at a speed, optionally multiplied by a Float parameter.
struct AnimatorState {
    PLATFORM_REFLECT_STRUCT(AnimatorState)
    bool operator==(const AnimatorState&) const = default;
    std::string name;
    Ref<AnimationClip> motion;   // none: the state holds the bones at rest and only keeps time
    float speed = 1;
    std::string speedParameter;  // a Float parameter multiplying speed; empty for none
};

// If / IfNot test a Bool (If also a Trigger); Greater / Less compare a Float with the threshold.
enum class AnimatorConditionMode { If, IfNot, Greater, Less };
template <>
struct EnumNames<AnimatorConditionMode> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"If", "IfNot", "Greater", "Less"};
};

struct AnimatorCondition {
    PLATFORM_REFLECT_STRUCT(AnimatorCondition)
    bool operator==(const AnimatorCondition&) const = default;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    std::string parameter;
    float threshold = 0;
};

// A move from one state (or from any state: from = "Any") to another, taken when every condition
// holds and, with hasExitTime, once the source state's normalized time reached exitTime. The pose
// cross-fades over `duration` seconds; the destination starts at normalized time `offset`.
struct AnimatorStateTransition {
    PLATFORM_REFLECT_STRUCT(AnimatorStateTransition)
    bool operator==(const AnimatorStateTransition&) const = default;
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0.25f;
    float offset = 0;
    bool canTransitionToSelf = false;  // for "Any" transitions: may restart the state it is in
};

}  // namespace platform
