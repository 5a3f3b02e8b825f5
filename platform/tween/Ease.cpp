/*
 * Turns linear progress into eased progress. EaseValue settles both ends first, so its formulas
 * only see t strictly between 0 and 1, and the bounce shapes all derive from OutBounce.
 */
#include "platform/tween/Ease.h"

#include <iterator>

namespace platform {

namespace {
// The classic bouncing-ball curve: a parabola that lands at 1 and rebounds three times, each
// rebound lower and shorter.
float OutBounce(float t) {
    constexpr float k = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1 / d) return k * t * t;
    // Each later arc shifts t to its own lowest point and meets its neighbour at 1: at t = 2/d the
    // shift leaves 0.5/d, and k is d squared, so 0.25 + 0.75 = 1.
    if (t < 2 / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}
float InBounce(float t) { return 1 - OutBounce(1 - t); }
}  // namespace

bool IsValidEase(Ease ease) {
    // A negative value wraps to a huge index, so one comparison rejects both directions.
    auto i = static_cast<size_t>(ease);
    return i < std::size(EnumNames<Ease>::names);
}

const char* EaseName(Ease ease) { return IsValidEase(ease) ? EnumNames<Ease>::names[static_cast<size_t>(ease)] : "?"; }

float EaseValue(Ease ease, float t) {
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2);
        case Ease::InOutQuad:
            if (t < 0.5f) return 2 * t * t;
            return -2 * t * t + 4 * t - 1;
        case Ease::InBounce: return InBounce(t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            // Both halves meet at 0.5.
            if (t < 0.5f) return InBounce(t * 2) * 0.5f;
            return OutBounce(t * 2 - 1) * 0.5f + 0.5f;
    }
    return t;
}

}  // namespace platform
