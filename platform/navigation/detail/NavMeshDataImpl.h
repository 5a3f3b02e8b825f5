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
    // Most searches in play expand a few dozen polygons: they run first on a query with this many
    // nodes, whose pool is cheap to clear, and again on the full one only when that ran out of nodes.
    static constexpr int kShortSearchNodes = 512;
    // Slots of the table of nearest-polygon answers for path ends.
    static constexpr int kEndAnswers = 256;

    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Creates the query once every tile is in; throws on failure.
    void Finish();

    // Nearest polygon to `pos` within half extents `ext`; 0 when none. `nearest` receives the point.
    dtPolyRef Nearest(const float* pos, const float* ext, const dtQueryFilter& filter, float* nearest) const;
    // The same answer as Nearest, for the end of a path: taken from a table of recent answers when the
    // very same point (bit for bit), extents and filter flags were asked before. Many figures ask for one
    // end within a step (every hunter of a prey asks for where it stands). The mesh never changes, so an
    // answer stays true for as long as the mesh lives; the table only bounds how many are kept.
    dtPolyRef NearestEnd(const float* pos, const float* ext, const dtQueryFilter& filter, float* nearest) const;

    // dtNavMeshQuery::findPath into `routeScratch`, on the short query first (see kShortSearchNodes);
    // the result is the full query's, node for node. `searched` receives the query whose node pool
    // holds the search.
    dtStatus SearchPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos, const float* endPos,
                        const dtQueryFilter& filter, int& count, const dtNavMeshQuery*& searched) const;

    // Polygon route from (startRef, startPos) towards (endRef, endPos) into `route`. For a partial
    // route `endPos` is moved to the reachable point nearest to it. Returns the status.
    NavMeshPathStatus FindRoute(dtPolyRef startRef, const float* startPos, dtPolyRef endRef, float* endPos,
                                const dtQueryFilter& filter, std::vector<std::uint32_t>& route) const;

    // For an end the start cannot reach (Apart): the route to the reachable polygon nearest `endPos`,
    // which is moved onto that polygon. False, with nothing changed, when that cannot be told.
    bool RouteToNearest(dtPolyRef startRef, const float* startPos, float* endPos, const dtQueryFilter& filter,
                        std::vector<std::uint32_t>& route) const;

    // Straightened corners of `route` from startPos to endPos.
    void StraightCorners(const float* startPos, const float* endPos, const std::vector<std::uint32_t>& route,
                         std::vector<Vector3>& corners) const;

    static dtQueryFilter FilterFor(int areaMask);

    // Squared horizontal distance from `p` to the bounds of the polygon's vertices.
    float FlatBoundsDistSqr(dtPolyRef ref, const float* p) const;

    // Indexes every polygon: its horizontal bounds and the connected piece of ground it belongs to
    // (polygons joined by links, over every area). Run by Finish.
    void IndexPolygons();
    int PolyIndex(dtPolyRef ref) const {
        return tileBase[mesh->decodePolyIdTile(ref)] + static_cast<int>(mesh->decodePolyIdPoly(ref));
    }
    // Whether no route over every area joins the two polygons (known only for a search over every
    // area on a mesh without one-way links; false when not known).
    bool Apart(dtPolyRef a, dtPolyRef b, const dtQueryFilter& filter) const;

    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtNavMeshQuery* shortQuery = nullptr;  // kShortSearchNodes nodes, for SearchPath only
    NavMeshBuildSettings settings;
    std::uint64_t sourceHash = 0;
    std::uint64_t serial = 0;  // unique per mesh in this run, stamps the paths it computes
    float extents[3] = {1, 2, 1};
    float bmin[3] = {0, 0, 0};
    float bmax[3] = {0, 0, 0};
    int tiles = 0;
    int polygons = 0;

    // The polygon index: first index of each tile slot, bounds (min x, max x, min z, max z) and piece
    // of ground per polygon (-1 for polygons no search enters), and the polygons of each piece, piece
    // by piece (`pieceStart` has one entry more than there are pieces).
    std::vector<int> tileBase;
    std::vector<float> polyBounds;
    std::vector<int> piece;
    std::vector<dtPolyRef> piecePolys;
    std::vector<float> pieceBounds;  // the bounds of `piecePolys`, in the same order (4 per polygon)
    std::vector<int> pieceStart;
    bool piecesKnown = false;
    // Off: an unreachable end is left to the search's own flood (to compare the two).
    bool nearestDirectly = true;
    // Off: every end is searched, and every search runs on the full query (to compare).
    bool reuseAnswers = true;

    struct EndAnswer {
        float pos[3], ext[3];
        unsigned short include = 0, exclude = 0;
        bool used = false;
        dtPolyRef ref = 0;
        float nearest[3];
    };
    mutable std::vector<EndAnswer> endAnswers;  // kEndAnswers slots, each point in the slot its bits pick

    // Scratch for the queries above (the mesh is single-threaded).
    mutable std::vector<float> cornerScratch;
    mutable std::vector<unsigned char> cornerFlagScratch;
    mutable std::vector<dtPolyRef> routeScratch;
    mutable std::vector<float> boundsScratch;
};

}  // namespace platform
