#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/navigation/NavMeshBuildSettings.h"
#include "platform/navigation/NavMeshData.h"
#include "platform/navigation/NavMeshGeometry.h"

namespace platform {

struct NavMeshBakeOptions {
    // Where baked meshes are kept between runs, keyed by a hash of the geometry and settings; empty
    // for no cache. Created when missing.
    std::filesystem::path cacheDir;
    // Worker threads for the tiles; 0 uses the machine's hardware threads.
    int threads = 0;
};

struct NavMeshBakeReport {
    double milliseconds = 0;   // wall time of the whole call (cache lookup included)
    bool fromCache = false;
    std::filesystem::path cacheFile;  // the file read or written; empty without a cache
    std::string cacheNote;            // why a cache file present was not used, if it was not
    int tiles = 0;
    int polygons = 0;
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
