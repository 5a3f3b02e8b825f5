#pragma once
#include <cstdint>
#include <random>

#include "platform/core/Vector3.h"

namespace platform {

// The game's one random generator. Every random choice in the game draws from it, so a run seeded
// with the same value (--seed) makes the same choices in the same order and can be replayed.
// The draws are built from raw 32-bit Mersenne Twister output with our own mapping, so a seed gives
// the same sequence with any standard library. Not thread-safe: draw from the main thread only (a
// second thread would make the order, and so the run, unrepeatable anyway).
class Random {
public:
    // Restarts the sequence. Before the first call the generator behaves as if seeded with 0.
    static void Seed(uint32_t seed);
    // The value last passed to Seed (0 if never seeded).
    static uint32_t CurrentSeed();

    // Uniform in [min(a,b), max(a,b)], both ends included: a and b themselves can come out.
    static float Range(float a, float b);
    // Uniform integer in [a, b); a when b <= a.
    static int Range(int a, int b);
    // Uniform in [0, 1], both ends included.
    static float Value();

    // Uniform point inside (or on) the unit sphere.
    static Vector3 InsideUnitSphere();
    // Uniform direction: a point on the unit sphere.
    static Vector3 OnUnitSphere();
    // Uniform point inside (or on) the unit circle in the xy plane; z is 0.
    static Vector3 InsideUnitCircle();

    // The underlying generator, for code that needs a standard engine (e.g. std::shuffle).
    // Drawing from it advances the game's sequence like any other draw; standard distributions on
    // top of it repeat only with the same standard library, unlike the draws above.
    static std::mt19937& Engine();
};

}  // namespace platform
