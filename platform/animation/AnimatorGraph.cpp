/*
 * Registers the reflected fields of the animator's data types, pairing each listed member with the
 * key it is read and written under. The types refer to one another by plain name strings: a
 * transition's `from` and `to` hold state names, and a condition's `parameter` holds a parameter
 * name. Nothing here checks that such a name exists.
 */
#include "platform/animation/AnimatorGraph.h"

#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(AnimatorControllerParameter)
void AnimatorControllerParameter::Reflect(TypeBuilder<AnimatorControllerParameter>& t) {
    // Both defaults are registered whatever `type` is, so a file may carry the one that its type
    // does not use.
    t.Field("name", &AnimatorControllerParameter::name)
        .Field("type", &AnimatorControllerParameter::type)
        .Field("defaultFloat", &AnimatorControllerParameter::defaultFloat)
        .Field("defaultBool", &AnimatorControllerParameter::defaultBool);
}

PLATFORM_DEFINE_TYPE(AnimatorState)
void AnimatorState::Reflect(TypeBuilder<AnimatorState>& t) {
    t.Field("name", &AnimatorState::name)
        .Field("motion", &AnimatorState::motion)
        .Field("speed", &AnimatorState::speed)
        .Field("speedParameter", &AnimatorState::speedParameter);
}

PLATFORM_DEFINE_TYPE(AnimatorCondition)
void AnimatorCondition::Reflect(TypeBuilder<AnimatorCondition>& t) {
    t.Field("mode", &AnimatorCondition::mode)
        .Field("parameter", &AnimatorCondition::parameter)
        .Field("threshold", &AnimatorCondition::threshold);
}

PLATFORM_DEFINE_TYPE(AnimatorStateTransition)
void AnimatorStateTransition::Reflect(TypeBuilder<AnimatorStateTransition>& t) {
    // These strings are the keys of the asset format, so renaming one breaks files that already
    // use it, while renaming the C++ member alone does not.
    t.Field("from", &AnimatorStateTransition::from)
        .Field("to", &AnimatorStateTransition::to)
        .Field("conditions", &AnimatorStateTransition::conditions)
        .Field("hasExitTime", &AnimatorStateTransition::hasExitTime)
        .Field("exitTime", &AnimatorStateTransition::exitTime)
        .Field("duration", &AnimatorStateTransition::duration)
        .Field("offset", &AnimatorStateTransition::offset)
        .Field("canTransitionToSelf", &AnimatorStateTransition::canTransitionToSelf);
}

}  // namespace platform
