#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/navigation/NavMeshBuildSettings.h"
#include "platform/navigation/NavMeshData.h"
#include "platform/navigation/NavMeshGeometry.h"

namespace platform {

struct NavMeshBakeOptions {
    // Where baked meshes are kept between runs, keyed by a hash of the geometry and settings; empty
    // for no cache. Created when missing.
    std::filesystem::path cacheDir;
    // Read-only folders of meshes baked ahead of time with the content (`horde --bake-navmeshes`), in
    // the cache's own file names; looked in after cacheDir. A map whose geometry or settings changed
    // since has another key, finds nothing there and is baked as usual.
    std::vector<std::filesystem::path> shippedDirs;
    // Worker threads for the tiles; 0 uses the machine's hardware threads.
    int threads = 0;
    // Rasterise every triangle, the buried ones too (see NavMeshBakeReport::skippedTriangles): the
    // same mesh, slower; for checking that leaving them out changes nothing.
    bool keepBuriedTriangles = false;
};

// The stages of a bake, in order, as NavMeshBakeReport::stageMilliseconds counts them.
enum class NavMeshBakeStage {
    Prepare,        // walkable and facing marks per triangle, the tile grid, triangles per tile
    Rasterize,      // the three heightfields of a tile (all, up-facing, down-facing) and covered floors
    Filter,         // low obstacles, ledges, low ceilings
    Compact,        // the compact heightfield
    Erode,          // the agent radius
    DistanceField,  // distance to the nearest border, for the regions
    Regions,        // watershed regions
    Contours,       // region outlines
    PolyMesh,       // convex polygons
    DetailMesh,     // height detail
    DetourData,     // Detour's tile blob
    Assemble,       // the tiles added to the mesh, the query made
    Count
};
inline constexpr int kNavMeshBakeStages = static_cast<int>(NavMeshBakeStage::Count);
const char* NavMeshBakeStageName(NavMeshBakeStage stage);

struct NavMeshBakeReport {
    double milliseconds = 0;   // wall time of the whole call (cache lookup included)
    bool fromCache = false;    // read from cacheDir or a shipped folder
    bool fromShipped = false;  // read from one of the shipped folders
    std::filesystem::path cacheFile;  // the file read or written; empty without a cache
    std::string cacheNote;            // why a cache file present was not used, if it was not
    int tiles = 0;
    int polygons = 0;
    // Unwalkable triangles lying wholly below the lowest walkable one by more than a step (the
    // underside of a ground slab): they cannot shape the mesh and were not rasterised.
    int skippedTriangles = 0;
    // Time in each stage when the mesh was baked, summed over the tiles (so over every worker thread).
    std::array<double, kNavMeshBakeStages> stageMilliseconds{};
};

// Voxelises triangle geometry with Recast and builds a tiled Detour mesh, one tile per worker at a
// time. The same geometry and settings always give the same mesh, whatever the thread count.
//
// Bad input (no triangles, an index out of range, a vertex that is not finite, settings out of range,
// a geometry wider than kMaxCells cells) throws std::invalid_argument naming what and where. A cache
// that cannot be written leaves the mesh uncached, with the reason in the report's cacheNote; an
// unreadable or outdated cache file is rebaked and replaced.
class NavMeshBaker {
public:
    // The most cells (voxelSize squares across the geometry's horizontal bounds) one mesh may have:
    // 4096 x 4096, about 600 x 600 units at the default voxel size.
    static constexpr long long kMaxCells = 4096LL * 4096LL;
    // Why `geometry` is too wide to bake with `settings`; empty when it is not.
    static std::string SizeProblem(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);

    static std::shared_ptr<NavMeshData> Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                             const NavMeshBakeOptions& options = {},
                                             NavMeshBakeReport* report = nullptr);

    // The cache key of a bake: a 64-bit hash of the settings, the vertices and the indices.
    static std::uint64_t SourceHash(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings);

private:
    friend struct NavMeshBakeAccess;
    static std::shared_ptr<NavMeshData> Adopt(std::unique_ptr<NavMeshData::Impl> impl);
};

}  // namespace platform
