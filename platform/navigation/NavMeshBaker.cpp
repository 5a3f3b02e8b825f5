#include "platform/navigation/NavMeshBaker.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/navigation/NavMeshCache.h"
#include "platform/navigation/detail/NavMeshDataImpl.h"

namespace platform {

// Lets the bake helpers below hand a finished mesh to NavMeshData's private constructor.
struct NavMeshBakeAccess {
    static std::shared_ptr<NavMeshData> Adopt(std::unique_ptr<NavMeshData::Impl> impl) {
        return NavMeshBaker::Adopt(std::move(impl));
    }
};

std::shared_ptr<NavMeshData> NavMeshBaker::Adopt(std::unique_ptr<NavMeshData::Impl> impl) {
    return std::shared_ptr<NavMeshData>(new NavMeshData(std::move(impl)));
}

namespace {

// Region and outline parameters that are not worth exposing: Recast's recommended values.
constexpr int kMergeRegionCells = 20 * 20;
constexpr float kEdgeMaxLength = 12.0f;        // world units
constexpr float kEdgeMaxError = 1.3f;          // cells
constexpr float kDetailSampleDistance = 6.0f;  // cells
constexpr float kDetailSampleMaxError = 1.0f;  // cell heights
// With 32-bit polygon references, tile and polygon indices share 22 bits.
constexpr int kTileAndPolyBits = 22;
constexpr int kMaxTileBits = 14;

// Geometry hash: FNV-1a over the bytes, 64-bit.
struct Hasher {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
};

std::string Str(const Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// Collects Recast's error messages so a failed tile can say why.
class BakeContext : public rcContext {
public:
    BakeContext() : rcContext(true) { enableTimer(false); }
    std::string errors;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        errors.append(msg, static_cast<size_t>(len));
    }
};

struct HeightfieldDeleter {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContourDeleter {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshDeleter {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailDeleter {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, HeightfieldDeleter>;

// Everything the tile workers share (read-only while they run).
struct BakeJob {
    const NavMeshBuildSettings* settings = nullptr;
    const float* verts = nullptr;
    int vertCount = 0;
    const int* tris = nullptr;
    std::vector<unsigned char> areas;  // per triangle: RC_WALKABLE_AREA or RC_NULL_AREA
    std::vector<signed char> facing;   // per triangle: +1 faces up, -1 faces down, 0 vertical
    std::vector<bool> skipped;         // per triangle: left out of the tiles (see SkipBuriedTriangles)
    rcConfig base{};                   // per-tile config without the tile's bounds
    float bmin[3]{}, bmax[3]{};
    int tilesX = 0, tilesZ = 0;
    float tileWorld = 0;
    int maxPolysPerTile = 0;
    std::vector<std::vector<int>> tileTris;  // triangles touching each tile (border included)
};

struct TileBlob {
    unsigned char* data = nullptr;  // dtAlloc'ed; owned by the mesh once added
    int size = 0;
};

using StageTimes = std::array<double, kNavMeshBakeStages>;

// Adds the time since the last Next (or since construction) to a stage of `times`.
class StageClock {
public:
    explicit StageClock(StageTimes& times) : times_(times), last_(std::chrono::steady_clock::now()) {}
    void Next(NavMeshBakeStage finished) {
        const auto now = std::chrono::steady_clock::now();
        times_[static_cast<int>(finished)] += std::chrono::duration<double, std::milli>(now - last_).count();
        last_ = now;
    }
    // Leaves out the time since the last Next (spent in stages counted elsewhere).
    void Restart() { last_ = std::chrono::steady_clock::now(); }

private:
    StageTimes& times_;
    std::chrono::steady_clock::time_point last_;
};

// Rasterises the listed triangles of one facing (or all, when facing is 0 and `all` is set).
void Rasterize(BakeContext& ctx, const BakeJob& job, const std::vector<int>& triangles, int facing, bool all,
               rcHeightfield& hf, std::vector<int>& idx, std::vector<unsigned char>& areas) {
    idx.clear();
    areas.clear();
    for (int t : triangles) {
        if (!all && job.facing[t] != facing) continue;
        idx.insert(idx.end(), job.tris + t * 3, job.tris + t * 3 + 3);
        areas.push_back(all ? job.areas[t] : RC_WALKABLE_AREA);
    }
    if (areas.empty()) return;
    if (!rcRasterizeTriangles(&ctx, job.verts, job.vertCount, idx.data(), areas.data(), static_cast<int>(areas.size()),
                              hf, job.base.walkableClimb))
        throw std::runtime_error("rasterisation failed: " + ctx.errors);
}

// The floor inside a closed solid (a box standing on or sunk into the ground) looks like open floor
// under a roof to a plain rasteriser. Walking up from a walkable span, the first surface met tells
// the two apart: an upward-facing one is the top of a solid we are inside (we must leave through
// it), a downward-facing one is a ceiling above open space. Spans inside are made unwalkable.
void CullCoveredFloor(rcHeightfield& solid, const rcHeightfield& up, const rcHeightfield& down) {
    const int cells = solid.width * solid.height;
    for (int i = 0; i < cells; ++i) {
        for (rcSpan* s = solid.spans[i]; s; s = s->next) {
            if (s->area == RC_NULL_AREA) continue;
            const unsigned above = s->smax + 1;  // surfaces within a cell of the top belong to it
            unsigned nearestUp = UINT_MAX, nearestDown = UINT_MAX;
            for (const rcSpan* u = up.spans[i]; u; u = u->next)
                if (u->smin > above) {
                    nearestUp = u->smin;
                    break;
                }
            for (const rcSpan* d = down.spans[i]; d; d = d->next)
                if (d->smin > above) {
                    nearestDown = d->smin;
                    break;
                }
            if (nearestUp < nearestDown) s->area = RC_NULL_AREA;
        }
    }
}

TileBlob BuildTile(const BakeJob& job, int tx, int tz, StageTimes& times) {
    const std::vector<int>& triangles = job.tileTris[tx + tz * job.tilesX];
    if (triangles.empty()) return {};
    using Stage = NavMeshBakeStage;
    StageClock clock(times);
    BakeContext ctx;
    rcConfig cfg = job.base;
    cfg.bmin[0] = job.bmin[0] + tx * job.tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmin[1] = job.bmin[1];
    cfg.bmin[2] = job.bmin[2] + tz * job.tileWorld - cfg.borderSize * cfg.cs;
    cfg.bmax[0] = job.bmin[0] + (tx + 1) * job.tileWorld + cfg.borderSize * cfg.cs;
    cfg.bmax[1] = job.bmax[1];
    cfg.bmax[2] = job.bmin[2] + (tz + 1) * job.tileWorld + cfg.borderSize * cfg.cs;

    auto makeField = [&]() {
        Heightfield hf(rcAllocHeightfield());
        if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
            throw std::runtime_error("out of memory for the heightfield");
        return hf;
    };
    std::vector<int> idx;
    std::vector<unsigned char> areas;
    Heightfield solid = makeField();
    Rasterize(ctx, job, triangles, 0, true, *solid, idx, areas);
    {
        Heightfield up = makeField(), down = makeField();
        Rasterize(ctx, job, triangles, +1, false, *up, idx, areas);
        Rasterize(ctx, job, triangles, -1, false, *down, idx, areas);
        CullCoveredFloor(*solid, *up, *down);
    }
    clock.Next(Stage::Rasterize);
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
    clock.Next(Stage::Filter);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf))
        throw std::runtime_error("compacting the heightfield failed: " + ctx.errors);
    solid.reset();
    clock.Next(Stage::Compact);
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf))
        throw std::runtime_error("eroding by the agent radius failed: " + ctx.errors);
    clock.Next(Stage::Erode);
    if (!rcBuildDistanceField(&ctx, *chf)) throw std::runtime_error("distance field failed: " + ctx.errors);
    clock.Next(Stage::DistanceField);
    if (!rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea))
        throw std::runtime_error("region building failed: " + ctx.errors);
    clock.Next(Stage::Regions);

    std::unique_ptr<rcContourSet, ContourDeleter> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset))
        throw std::runtime_error("contour building failed: " + ctx.errors);
    clock.Next(Stage::Contours);
    if (cset->nconts == 0) return {};
    std::unique_ptr<rcPolyMesh, PolyMeshDeleter> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh))
        throw std::runtime_error("polygon building failed: " + ctx.errors);
    clock.Next(Stage::PolyMesh);
    std::unique_ptr<rcPolyMeshDetail, DetailDeleter> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh ||
        !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        throw std::runtime_error("detail mesh failed: " + ctx.errors);
    clock.Next(Stage::DetailMesh);
    if (pmesh->npolys == 0) return {};
    if (pmesh->npolys > job.maxPolysPerTile)
        throw std::runtime_error(std::to_string(pmesh->npolys) + " polygons, more than the " +
                                 std::to_string(job.maxPolysPerTile) +
                                 " a tile holds at this map size; lower tileSize");
    if (pmesh->nverts >= 0xffff) throw std::runtime_error("too many vertices; lower tileSize");

    for (int i = 0; i < pmesh->npolys; ++i) {
        if (pmesh->areas[i] == RC_WALKABLE_AREA) {
            pmesh->areas[i] = kNavMeshWalkableArea;
            pmesh->flags[i] = 1 << kNavMeshWalkableArea;
        } else {
            pmesh->flags[i] = 0;
        }
    }
    dtNavMeshCreateParams params;
    std::memset(&params, 0, sizeof params);
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    params.walkableHeight = job.settings->agentHeight;
    params.walkableRadius = job.settings->agentRadius;
    params.walkableClimb = job.settings->agentClimb;
    params.tileX = tx;
    params.tileY = tz;
    params.tileLayer = 0;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    TileBlob blob;
    if (!dtCreateNavMeshData(&params, &blob.data, &blob.size))
        throw std::runtime_error("Detour rejected the tile data");
    clock.Next(Stage::DetourData);
    return blob;
}

void Validate(const NavMeshGeometry& g, const NavMeshBuildSettings& s) {
    const std::string where = "NavMeshBaker::Bake: ";
    if (std::string p = s.Problem(); !p.empty()) throw std::invalid_argument(where + "settings: " + p);
    if (g.indices.size() % 3 != 0)
        throw std::invalid_argument(where + std::to_string(g.indices.size()) +
                                    " indices is not a whole number of triangles");
    if (g.indices.empty()) throw std::invalid_argument(where + "the geometry has no triangles");
    for (size_t i = 0; i < g.vertices.size(); ++i) {
        const Vector3& v = g.vertices[i];
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
            throw std::invalid_argument(where + "vertex " + std::to_string(i) + " " + Str(v) + " is not finite");
    }
    const auto n = static_cast<long long>(g.vertices.size());
    for (size_t i = 0; i < g.indices.size(); ++i)
        if (g.indices[i] < 0 || g.indices[i] >= n)
            throw std::invalid_argument(where + "index " + std::to_string(i) + " (triangle " + std::to_string(i / 3) +
                                        ") is " + std::to_string(g.indices[i]) + ", outside the " + std::to_string(n) +
                                        " vertices");
}

int Log2Ceil(unsigned v) {
    int bits = 0;
    while (bits < 31 && (1u << bits) < v) ++bits;
    return bits;
}

// Walkable (slope) and facing (up, down, vertical) marks for every triangle.
void MarkTriangles(const NavMeshGeometry& g, const NavMeshBuildSettings& s, BakeJob& job) {
    const int triCount = g.triangleCount();
    BakeContext ctx;
    job.areas.assign(triCount, RC_NULL_AREA);
    rcMarkWalkableTriangles(&ctx, s.agentSlope, job.verts, job.vertCount, job.tris, triCount, job.areas.data());
    job.facing.resize(triCount);
    for (int t = 0; t < triCount; ++t) {
        const Vector3& a = g.vertices[g.indices[t * 3]];
        const Vector3& b = g.vertices[g.indices[t * 3 + 1]];
        const Vector3& c = g.vertices[g.indices[t * 3 + 2]];
        const Vector3 n = Vector3::Cross(b - a, c - a);  // Recast's normal convention
        const float len = n.Magnitude();
        const float ny = len > 0 ? n.y / len : 0.0f;
        job.facing[t] = ny > 0.01f ? 1 : (ny < -0.01f ? -1 : 0);
    }
}

// The bounds of the cells and Recast's per-tile configuration, from the settings.
void ConfigureCells(const NavMeshBuildSettings& s, BakeJob& job) {
    rcCalcBounds(job.verts, job.vertCount, job.bmin, job.bmax);
    // Recast puts a surface at the top of the cell it falls in. Floors usually sit at round heights;
    // starting the cells a hair above a multiple of the cell height keeps those floors just inside a
    // cell whose top is the floor itself, instead of rounding them a whole cell up.
    job.bmin[1] = std::floor(job.bmin[1] / s.voxelHeight) * s.voxelHeight - s.voxelHeight + 0.01f * s.voxelHeight;
    job.bmax[1] += s.agentHeight;  // clearance above the highest surface

    rcConfig& cfg = job.base;
    std::memset(&cfg, 0, sizeof cfg);
    cfg.cs = s.voxelSize;
    cfg.ch = s.voxelHeight;
    cfg.walkableSlopeAngle = s.agentSlope;
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agentClimb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(kEdgeMaxLength / cfg.cs);
    cfg.maxSimplificationError = kEdgeMaxError;
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (cfg.cs * cfg.cs));
    cfg.mergeRegionArea = kMergeRegionCells;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.tileSize + cfg.borderSize * 2;
    cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = kDetailSampleDistance * cfg.cs;
    cfg.detailSampleMaxError = kDetailSampleMaxError * cfg.ch;
}

// The tile grid over the bounds, and how many bits of a polygon reference go to tiles; throws when
// the grid has more tiles than references can tell apart.
int LayOutTiles(const NavMeshBuildSettings& s, BakeJob& job) {
    int gw = 0, gh = 0;
    rcCalcGridSize(job.bmin, job.bmax, job.base.cs, &gw, &gh);
    job.tilesX = std::max(1, (gw + s.tileSize - 1) / s.tileSize);
    job.tilesZ = std::max(1, (gh + s.tileSize - 1) / s.tileSize);
    job.tileWorld = s.tileSize * job.base.cs;
    const int tileBits = Log2Ceil(static_cast<unsigned>(job.tilesX * job.tilesZ));
    if (tileBits > kMaxTileBits)
        throw std::invalid_argument("NavMeshBaker::Bake: the geometry spans " + std::to_string(job.tilesX) + " x " +
                                    std::to_string(job.tilesZ) + " tiles, more than " +
                                    std::to_string(1 << kMaxTileBits) + "; raise tileSize or voxelSize");
    job.maxPolysPerTile = 1 << (kTileAndPolyBits - tileBits);
    return tileBits;
}

// Leaves out the unwalkable triangles lying wholly below the lowest walkable one by more than a
// step and two cells: the underside of a ground slab, say, which costs as much to rasterise as the
// ground itself. Their spans lie below every walkable span, so nothing the mesh is made of sees
// them: a span's clearance is measured upwards, a floor is covered only by what lies above it, the
// ledge test finds a drop beside a floor whether the bottom of that drop is a buried span or the
// bottom of the heightfield, and merging such a span into a wall's only lowers the wall's foot.
// The bounds still come from every vertex, so no cell moves.
void SkipBuriedTriangles(const NavMeshGeometry& g, BakeJob& job) {
    const int triCount = g.triangleCount();
    job.skipped.assign(triCount, false);
    auto lowY = [&](int t) {
        return std::min({g.vertices[g.indices[t * 3]].y, g.vertices[g.indices[t * 3 + 1]].y,
                         g.vertices[g.indices[t * 3 + 2]].y});
    };
    auto highY = [&](int t) {
        return std::max({g.vertices[g.indices[t * 3]].y, g.vertices[g.indices[t * 3 + 1]].y,
                         g.vertices[g.indices[t * 3 + 2]].y});
    };
    float lowestWalkable = INFINITY;
    for (int t = 0; t < triCount; ++t)
        if (job.areas[t] != RC_NULL_AREA) lowestWalkable = std::min(lowestWalkable, lowY(t));
    if (!std::isfinite(lowestWalkable)) return;
    const float below = lowestWalkable - (job.base.walkableClimb + 2) * job.base.ch;
    for (int t = 0; t < triCount; ++t)
        if (job.areas[t] == RC_NULL_AREA && highY(t) < below) job.skipped[t] = true;
}

// Which triangles each tile (with its border) must rasterise.
void AssignTrianglesToTiles(const NavMeshGeometry& g, BakeJob& job) {
    job.tileTris.resize(job.tilesX * job.tilesZ);
    const float border = job.base.borderSize * job.base.cs;
    const int triCount = g.triangleCount();
    for (int t = 0; t < triCount; ++t) {
        if (job.skipped[t]) continue;
        float lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
        for (int k = 0; k < 3; ++k) {
            const Vector3& v = g.vertices[g.indices[t * 3 + k]];
            lo[0] = std::min(lo[0], v.x), hi[0] = std::max(hi[0], v.x);
            lo[1] = std::min(lo[1], v.z), hi[1] = std::max(hi[1], v.z);
        }
        auto cell = [&](float w, float origin, int count) {
            return std::clamp(static_cast<int>(std::floor((w - origin) / job.tileWorld)), 0, count - 1);
        };
        const int x0 = cell(lo[0] - border, job.bmin[0], job.tilesX);
        const int x1 = cell(hi[0] + border, job.bmin[0], job.tilesX);
        const int z0 = cell(lo[1] - border, job.bmin[2], job.tilesZ);
        const int z1 = cell(hi[1] + border, job.bmin[2], job.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) job.tileTris[x + z * job.tilesX].push_back(t);
    }
}

// Builds every tile, each worker taking the next unbuilt one; the stage times of all workers are
// added into `times`. Throws naming the first tile that failed (no blob is left allocated then).
std::vector<TileBlob> BuildTiles(const BakeJob& job, int threads, StageTimes& times) {
    const int tileCount = job.tilesX * job.tilesZ;
    std::vector<TileBlob> blobs(tileCount);
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::string error;
    auto work = [&]() {
        StageTimes mine{};
        for (;;) {
            const int i = next++;
            if (i >= tileCount || failed) break;
            try {
                blobs[i] = BuildTile(job, i % job.tilesX, i / job.tilesX, mine);
            } catch (const std::exception& e) {
                std::lock_guard<std::mutex> lock(mutex);
                if (!failed) error = "tile (" + std::to_string(i % job.tilesX) + ", " +
                                     std::to_string(i / job.tilesX) + "): " + e.what();
                failed = true;
            }
        }
        std::lock_guard<std::mutex> lock(mutex);
        for (int k = 0; k < kNavMeshBakeStages; ++k) times[k] += mine[k];
    };
    int workers = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    workers = std::clamp(workers, 1, tileCount);
    if (workers == 1) {
        work();
    } else {
        std::vector<std::thread> pool;
        pool.reserve(workers - 1);
        for (int w = 1; w < workers; ++w) pool.emplace_back(work);
        work();
        for (auto& t : pool) t.join();
    }
    if (failed) {
        for (auto& b : blobs) dtFree(b.data);
        throw std::runtime_error("NavMeshBaker::Bake: " + error);
    }
    return blobs;
}

// The Detour mesh of the built tiles; takes the blobs (freed on failure too).
std::unique_ptr<NavMeshData::Impl> AssembleMesh(const NavMeshBuildSettings& s, std::uint64_t hash, const BakeJob& job,
                                                int tileBits, std::vector<TileBlob>& blobs) {
    auto freeBlobs = [&] {
        for (auto& b : blobs) dtFree(b.data), b.data = nullptr;
    };
    auto impl = std::make_unique<NavMeshData::Impl>();
    impl->settings = s;
    impl->sourceHash = hash;
    std::copy(job.bmin, job.bmin + 3, impl->bmin);
    std::copy(job.bmax, job.bmax + 3, impl->bmax);
    impl->mesh = dtAllocNavMesh();
    dtNavMeshParams params;
    std::memset(&params, 0, sizeof params);
    rcVcopy(params.orig, job.bmin);
    params.tileWidth = job.tileWorld;
    params.tileHeight = job.tileWorld;
    params.maxTiles = 1 << tileBits;
    params.maxPolys = 1 << (kTileAndPolyBits - tileBits);
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(&params))) {
        freeBlobs();
        throw std::runtime_error("NavMeshBaker::Bake: could not create the Detour mesh");
    }
    // Added in tile order, so polygon references are the same on every bake.
    for (size_t i = 0; i < blobs.size(); ++i) {
        TileBlob& b = blobs[i];
        if (!b.data) continue;
        if (dtStatusFailed(impl->mesh->addTile(b.data, b.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            freeBlobs();
            throw std::runtime_error("NavMeshBaker::Bake: Detour refused tile " + std::to_string(i));
        }
        b.data = nullptr;  // the mesh owns it now
    }
    impl->Finish();
    return impl;
}

std::shared_ptr<NavMeshData> BakeNow(const NavMeshGeometry& g, const NavMeshBuildSettings& s, std::uint64_t hash,
                                     const NavMeshBakeOptions& options, NavMeshBakeReport& report) {
    StageTimes& times = report.stageMilliseconds;
    static_assert(sizeof(Vector3) == 3 * sizeof(float), "vertices are handed to Recast as packed floats");
    StageClock clock(times);
    BakeJob job;
    job.settings = &s;
    job.verts = &g.vertices[0].x;
    job.vertCount = static_cast<int>(g.vertices.size());
    job.tris = g.indices.data();
    MarkTriangles(g, s, job);
    ConfigureCells(s, job);
    if (std::string p = NavMeshBaker::SizeProblem(g, s); !p.empty()) throw std::invalid_argument("NavMeshBaker::Bake: " + p);
    const int tileBits = LayOutTiles(s, job);
    SkipBuriedTriangles(g, job);
    if (options.keepBuriedTriangles) job.skipped.assign(job.skipped.size(), false);
    report.skippedTriangles = static_cast<int>(std::count(job.skipped.begin(), job.skipped.end(), true));
    AssignTrianglesToTiles(g, job);
    clock.Next(NavMeshBakeStage::Prepare);

    std::vector<TileBlob> blobs = BuildTiles(job, options.threads, times);
    clock.Restart();
    auto impl = AssembleMesh(s, hash, job, tileBits, blobs);
    clock.Next(NavMeshBakeStage::Assemble);
    return NavMeshBakeAccess::Adopt(std::move(impl));
}

}  // namespace

const char* NavMeshBakeStageName(NavMeshBakeStage stage) {
    switch (stage) {
        case NavMeshBakeStage::Prepare: return "prepare";
        case NavMeshBakeStage::Rasterize: return "rasterise";
        case NavMeshBakeStage::Filter: return "filter";
        case NavMeshBakeStage::Compact: return "compact";
        case NavMeshBakeStage::Erode: return "erode";
        case NavMeshBakeStage::DistanceField: return "distance field";
        case NavMeshBakeStage::Regions: return "regions";
        case NavMeshBakeStage::Contours: return "contours";
        case NavMeshBakeStage::PolyMesh: return "poly mesh";
        case NavMeshBakeStage::DetailMesh: return "detail mesh";
        case NavMeshBakeStage::DetourData: return "Detour data";
        case NavMeshBakeStage::Assemble: return "assemble";
        case NavMeshBakeStage::Count: break;
    }
    return "?";
}

std::string NavMeshBaker::SizeProblem(const NavMeshGeometry& g, const NavMeshBuildSettings& s) {
    if (g.vertices.empty() || !(s.voxelSize > 0)) return {};
    // In doubles: the cell counts of a huge geometry do not fit Recast's ints.
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const Vector3& v : g.vertices) {
        lo[0] = std::min(lo[0], double(v.x)), hi[0] = std::max(hi[0], double(v.x));
        lo[1] = std::min(lo[1], double(v.z)), hi[1] = std::max(hi[1], double(v.z));
    }
    const double w = std::ceil((hi[0] - lo[0]) / s.voxelSize), h = std::ceil((hi[1] - lo[1]) / s.voxelSize);
    if (!(w * h <= static_cast<double>(kMaxCells))) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "the geometry spans %.6g x %.6g units, %.6g x %.6g cells of %g units, more than the %lld cells a "
                      "mesh may have",
                      hi[0] - lo[0], hi[1] - lo[1], w, h, double(s.voxelSize), static_cast<long long>(kMaxCells));
        return text;
    }
    return {};
}

std::uint64_t NavMeshBaker::SourceHash(const NavMeshGeometry& g, const NavMeshBuildSettings& s) {
    Hasher h;
    // Bump when the bake itself changes what it produces, so old cache files are not reused.
    static const char kBakeVersion[] = "horde-navmesh-bake-1";
    h.Bytes(kBakeVersion, sizeof kBakeVersion);
    h.Value(static_cast<std::int32_t>(DT_NAVMESH_VERSION));
    std::vector<std::uint8_t> settingsBytes;
    SettingsBytes(s, settingsBytes);
    h.Bytes(settingsBytes.data(), settingsBytes.size());
    // Counts as 64-bit on every machine, so a mesh baked on one is found on another (the browser's).
    h.Value(static_cast<std::uint64_t>(g.vertices.size()));
    if (!g.vertices.empty()) h.Bytes(g.vertices.data(), g.vertices.size() * sizeof(Vector3));
    h.Value(static_cast<std::uint64_t>(g.indices.size()));
    if (!g.indices.empty()) h.Bytes(g.indices.data(), g.indices.size() * sizeof(int));
    return h.h;
}

std::shared_ptr<NavMeshData> NavMeshBaker::Bake(const NavMeshGeometry& geometry, const NavMeshBuildSettings& settings,
                                                const NavMeshBakeOptions& options, NavMeshBakeReport* report) {
    const auto start = std::chrono::steady_clock::now();
    Validate(geometry, settings);
    NavMeshBakeReport local;
    NavMeshBakeReport& r = report ? *report : local;
    r = NavMeshBakeReport{};
    const std::uint64_t hash = SourceHash(geometry, settings);

    std::shared_ptr<NavMeshData> mesh;
    if (!options.cacheDir.empty()) {
        NavMeshCache cache(options.cacheDir);
        r.cacheFile = cache.FileFor(hash);
        mesh = cache.Load(hash, &r.cacheNote);
    }
    // Meshes shipped with the content: a file there that cannot be used is reported like a damaged
    // cache file, and the map is baked here instead.
    for (size_t i = 0; !mesh && i < options.shippedDirs.size(); ++i) {
        NavMeshCache shipped(options.shippedDirs[i]);
        std::string note;
        mesh = shipped.Load(hash, &note);
        if (mesh) {
            r.cacheFile = shipped.FileFor(hash);
            r.fromShipped = true;
        } else if (!note.empty()) {
            r.cacheNote += (r.cacheNote.empty() ? "" : "; ") + note;
        }
    }
    r.fromCache = mesh != nullptr;
    if (!mesh) {
        mesh = BakeNow(geometry, settings, hash, options, r);
        // A cache that cannot be written is only a cache: the mesh just baked is used all the same.
        if (!options.cacheDir.empty()) {
            try {
                NavMeshCache(options.cacheDir).Store(*mesh);
            } catch (const std::exception& e) {
                r.cacheNote = std::string("not cached: ") + e.what();
            }
        }
    }
    r.tiles = mesh->tileCount();
    r.polygons = mesh->polygonCount();
    r.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return mesh;
}

}  // namespace platform
