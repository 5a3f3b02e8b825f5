#pragma once
// Small maps shared by the navigation tests and benchmarks.
#include <cstdint>

#include "platform/navigation/NavMeshGeometry.h"

namespace navtest {

using platform::NavMeshGeometry;
using platform::Vector3;

// 20x20 ground centred on the origin with a wall (12 long, 1 thick, 3 high) across z = 0 from x = -6 to 6.
// A fixed pseudo-random sequence of floats in [lo, hi): the same maps on every run and machine.
struct SequenceOfFloats {
    std::uint32_t state;
    float operator()(float lo, float hi) {
        state = state * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    }
};

inline NavMeshGeometry WallMap() {
    NavMeshGeometry g;
    g.AddGround(-10, -10, 10, 10);
    g.AddBox({0, 1.5f, 0}, {12, 3, 1});
    return g;
}

// 20x20 ground centred on the origin, and an island (10x10) 10 units east of its edge.
inline NavMeshGeometry IslandMap() {
    NavMeshGeometry g;
    g.AddGround(-10, -10, 10, 10);
    g.AddGround(20, -5, 30, 5);
    return g;
}

// A 120x120 town: ground from (0, 0) to (120, 120) and 40 box walls 1 thick and 3 high, 6 to 20 long,
// laid out by a fixed pseudo-random sequence (the same map on every run).
inline NavMeshGeometry TownMap() {
    NavMeshGeometry g;
    g.AddGround(0, 0, 120, 120);
    SequenceOfFloats next{12345};
    for (int i = 0; i < 40; ++i) {
        const float length = next(6, 20);
        const Vector3 c{next(12, 108), 1.5f, next(12, 108)};
        if (i % 2 == 0)
            g.AddBox(c, {length, 3, 1});
        else
            g.AddBox(c, {1, 3, length});
    }
    return g;
}

}  // namespace navtest
