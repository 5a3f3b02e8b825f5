/*
 * Checks the bake settings one field at a time and returns a message for the first that fails,
 * with its value, so later tests can rely on fields already passed.
 */
#include "platform/navigation/NavMeshBuildSettings.h"

#include <cmath>

namespace platform {

namespace {
std::string Num(float v) { return std::to_string(v); }
bool Finite(float v) { return std::isfinite(v); }
}  // namespace

std::string NavMeshBuildSettings::Problem() const {
    // NaN compares false with everything, so the range test alone would let it through.
    if (!Finite(agentRadius) || agentRadius < 0) return "agentRadius " + Num(agentRadius) + " must be >= 0";
    if (!Finite(agentHeight) || agentHeight <= 0) return "agentHeight " + Num(agentHeight) + " must be > 0";
    if (!Finite(agentSlope) || agentSlope < 0 || agentSlope >= 90)
        return "agentSlope " + Num(agentSlope) + " must be in [0, 90) degrees";
    // agentHeight is known to be finite and positive here; a climb equal to it is refused.
    if (!Finite(agentClimb) || agentClimb < 0 || agentClimb >= agentHeight)
        return "agentClimb " + Num(agentClimb) + " must be >= 0 and below agentHeight " + Num(agentHeight);
    if (!Finite(voxelSize) || voxelSize <= 0) return "voxelSize " + Num(voxelSize) + " must be > 0";
    // Must pass before the division below; the defaults give 2.0 / 0.05, about 40 cells.
    if (!Finite(voxelHeight) || voxelHeight <= 0) return "voxelHeight " + Num(voxelHeight) + " must be > 0";
    // Clearances are counted in 8-bit cell heights.
    if (agentHeight / voxelHeight > 250)
        return "agentHeight / voxelHeight is " + Num(agentHeight / voxelHeight) + " cells; at most 250 fit";
    if (tileSize < 8 || tileSize > 1024) return "tileSize " + std::to_string(tileSize) + " must be in [8, 1024]";
    if (!Finite(minRegionArea) || minRegionArea < 0) return "minRegionArea " + Num(minRegionArea) + " must be >= 0";
    return {};
}

}  // namespace platform
