#pragma once
#include <string>

namespace platform {

// How a navigation mesh is voxelised and which agent it is carved for. Lengths are world units.
//
// The defaults suit the game's people and zombies: a thin agent (radius 0.35) so hordes fit down
// streets, 2 units tall, stepping over curbs up to 0.5 and walking slopes up to 45 degrees. With cells
// of 0.15 a street two units wide stays open while every wall, however thin, blocks.
struct NavMeshBuildSettings {
    float agentRadius = 0.35f;   // walls are pushed back by this much (rounded up to whole cells)
    float agentHeight = 2.0f;    // minimum clearance under ceilings
    float agentSlope = 45.0f;    // steepest walkable slope, degrees, in [0, 90)
    float agentClimb = 0.5f;     // highest step the agent walks up or down
    float voxelSize = 0.15f;     // horizontal cell size
    float voxelHeight = 0.05f;   // vertical cell size: the mesh lies up to this much above the surface
    int tileSize = 64;           // cells along a tile side; tiles bake in parallel
    float minRegionArea = 2.0f;  // isolated walkable patches smaller than this (square units) are dropped

    // Empty when the settings can be baked; otherwise what is wrong, naming the field.
    std::string Problem() const;
};

}  // namespace platform
