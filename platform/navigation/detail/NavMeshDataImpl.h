#pragma once
// The Detour side of NavMeshData. Private to the navigation module: public headers never include this.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdint>
#include <vector>

#include "platform/navigation/NavMeshData.h"

namespace platform {

static_assert(sizeof(dtPolyRef) == sizeof(std::uint32_t), "NavMeshPath stores 32-bit polygon references");

struct NavMeshData::Impl {
    // Longest polygon route a path query keeps, and the search nodes it may expand.
    static constexpr int kMaxPathPolygons = 2048;
    static constexpr int kSearchNodes = 8192;

    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Creates the query once every tile is in; throws on failure.
    void Finish();

    // Nearest polygon to `pos` within half extents `ext`; 0 when none. `nearest` receives the point.
    dtPolyRef Nearest(const float* pos, const float* ext, const dtQueryFilter& filter, float* nearest) const;

    // Polygon route from (startRef, startPos) towards (endRef, endPos) into `route`. For a partial
    // route `endPos` is moved to the reachable point nearest to it. Returns the status.
    NavMeshPathStatus FindRoute(dtPolyRef startRef, const float* startPos, dtPolyRef endRef, float* endPos,
                                const dtQueryFilter& filter, std::vector<std::uint32_t>& route) const;

    // Straightened corners of `route` from startPos to endPos.
    void StraightCorners(const float* startPos, const float* endPos, const std::vector<std::uint32_t>& route,
                         std::vector<Vector3>& corners) const;

    static dtQueryFilter FilterFor(int areaMask);

    // Squared horizontal distance from `p` to the bounds of the polygon's vertices.
    float FlatBoundsDistSqr(dtPolyRef ref, const float* p) const;

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    NavMeshBuildSettings settings;
    std::uint64_t sourceHash = 0;
    std::uint64_t serial = 0;  // unique per mesh in this run, stamps the paths it computes
    float extents[3] = {1, 2, 1};
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    int tiles = 0;
    int polygons = 0;

    // Scratch for the queries above (the mesh is single-threaded).
    mutable std::vector<float> cornerScratch;
    mutable std::vector<unsigned char> cornerFlagScratch;
    mutable std::vector<dtPolyRef> routeScratch;
};

}  // namespace platform
