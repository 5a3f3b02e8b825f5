#include "platform/core/Random.h"

namespace platform {

namespace {

struct State {
    std::mt19937 engine{0u};
    uint32_t seed = 0;
};

State& GetState() {
    static State state;
    return state;
}

// Uniform in [0, n) for 1 <= n <= 2^32 - 1, without modulo bias: redraw the few values of the top,
// incomplete block of n.
uint32_t Below(uint64_t n) {
    std::mt19937& e = GetState().engine;
    const uint64_t limit = (uint64_t(1) << 32) / n * n;
    uint64_t r;
    do {
        r = e();
    } while (r >= limit);
    return uint32_t(r % n);
}

// Float draws use 2^24 equal steps (a float's mantissa) with both ends as possible outcomes.
constexpr uint32_t kFloatSteps = 1u << 24;

}  // namespace

void Random::Seed(uint32_t seed) {
    State& s = GetState();
    s.engine.seed(seed);
    s.seed = seed;
}

uint32_t Random::CurrentSeed() { return GetState().seed; }

float Random::Range(float a, float b) {
    uint32_t k = Below(uint64_t(kFloatSteps) + 1);
    if (k == kFloatSteps) return b;  // exactly b, whatever rounding a + (b - a) would give
    float t = float(k) / float(kFloatSteps);
    float v = a + (b - a) * t;
    // Rounding must not carry the value past either end.
    float lo = a < b ? a : b, hi = a < b ? b : a;
    return v < lo ? lo : (v > hi ? hi : v);
}

int Random::Range(int a, int b) {
    if (b <= a) return a;
    uint64_t span = uint64_t(int64_t(b) - int64_t(a));  // at most 2^32 - 1
    return int(int64_t(a) + int64_t(Below(span)));
}

float Random::Value() { return Range(0.0f, 1.0f); }

Vector3 Random::InsideUnitSphere() {
    // Rejection from the enclosing cube keeps the density uniform (about half the draws are kept).
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (p.SqrMagnitude() <= 1.0f) return p;
    }
}

Vector3 Random::OnUnitSphere() {
    // Directions of uniform points in the ball are uniform; skip points too near the centre to
    // normalise accurately.
    for (;;) {
        Vector3 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        float sqr = p.SqrMagnitude();
        if (sqr <= 1.0f && sqr > 1e-6f) return p / std::sqrt(sqr);
    }
}

Vector3 Random::InsideUnitCircle() {
    for (;;) {
        float x = Range(-1.0f, 1.0f), y = Range(-1.0f, 1.0f);
        if (x * x + y * y <= 1.0f) return {x, y, 0.0f};
    }
}

std::mt19937& Random::Engine() { return GetState().engine; }

}  // namespace platform
