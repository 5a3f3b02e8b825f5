#pragma once
#include "platform/core/Reflection.h"

namespace platform {

// Shapes of a tween's progress over its duration. Tweens default to OutQuad: fast at first, easing
// into the end value.
enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InBounce, OutBounce, InOutBounce };

// Names as asset files and the scene dump write them.
template <>
struct EnumNames<Ease> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"Linear", "InQuad", "OutQuad", "InOutQuad", "InBounce", "OutBounce", "InOutBounce"};
};

// True for the values the enumeration names (a number read from a file may be anything).
bool IsValidEase(Ease ease);
const char* EaseName(Ease ease);  // "?" for an invalid value

// Eased progress at `t` in [0, 1]; 0 at t = 0 and 1 at t = 1 for every ease. t outside [0, 1] is clamped.
float EaseValue(Ease ease, float t);

}  // namespace platform
