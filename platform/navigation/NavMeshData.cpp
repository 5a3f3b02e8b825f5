/*
 * Wraps a baked Detour mesh: it samples nearest points, finds paths, and turns the mesh into bytes
 * and back. Deserialize validates and loads the tiles, then Finish creates the queries and sorts
 * the polygons into connected pieces, which the route search relies on. CalculatePath snaps both
 * ends to polygons, lets FindRoute find a polygon route, and leaves the corners pending unless the
 * end may merge into an earlier one. Path searches write to scratch buffers, an answer table and
 * Detour node pools kept with the mesh, even in const methods, so searches on one mesh must not
 * overlap.
 */
#include "platform/navigation/NavMeshData.h"

#include <DetourAlloc.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourNode.h>
#include <DetourCommon.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/navigation/detail/NavMeshDataImpl.h"

namespace platform {

namespace {

// Each Impl takes the next number, and CalculatePath stamps it on the path. Atomic, so meshes
// built on different threads still get different serials; counting from 1 leaves 0 unused.
std::atomic<std::uint64_t> nextSerial{1};

std::uint64_t Checksum(const std::uint8_t* p, size_t n) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

std::string Str(const Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// ---- serialised form -----------------------------------------------------------------------------
// "HNAV", format version, Detour's tile version, source hash, settings, mesh parameters, bounds, then
// each tile as its byte size and Detour's own tile blob, and last a checksum of all that (Detour trusts
// tile contents, so damaged bytes must never reach it).
constexpr char kMagic[4] = {'H', 'N', 'A', 'V'};
// Raise this whenever the layout or the checksum changes: Deserialize compares it before reading
// the fields that follow, so a file in another layout is refused by version instead of being
// misread.
constexpr std::uint32_t kFormatVersion = 1;

// Appends raw object bytes to one growing buffer. Values go out in the machine's own byte order
// and struct layout, so Reader must get the same types in the same order.
class Writer {
public:
    template <class T>
    void Put(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    void PutBytes(const void* data, size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    std::vector<std::uint8_t> bytes;
};

// Walks the bytes with a cursor. Get and Take compare what is left with what is asked before
// moving: with 10 bytes and the cursor at 8, a 4-byte read finds 2 left, returns false and leaves
// the cursor at 8. The cursor must never pass the end, or the unsigned subtraction would wrap and
// let reads through.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> b) : bytes_(b) {}
    template <class T>
    bool Get(T& v) {
        if (bytes_.size() - pos_ < sizeof(T)) return false;
        std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    // Hands out a pointer into the caller's buffer without copying, so it is good only while that
    // buffer lives. Null means fewer than n bytes are left.
    const std::uint8_t* Take(size_t n) {
        if (bytes_.size() - pos_ < n) return nullptr;
        const std::uint8_t* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    bool AtEnd() const { return pos_ == bytes_.size(); }
    // The settings reader moves the shared cursor itself, so the next Get continues right behind
    // the settings.
    bool Settings(NavMeshBuildSettings& s) { return ReadSettingsBytes(bytes_, pos_, s); }

private:
    std::span<const std::uint8_t> bytes_;
    size_t pos_ = 0;
};

// The settings in the one form their field list gives (the same bytes the cache key hashes).
void PutSettings(Writer& w, const NavMeshBuildSettings& s) { SettingsBytes(s, w.bytes); }

bool GetSettings(Reader& r, NavMeshBuildSettings& s) { return r.Settings(s); }

}  // namespace

// ---- Impl ------------------------------------------------------------------------------------------

NavMeshData::Impl::Impl() : serial(nextSerial++) {}

// The queries go first because they refer to the mesh. Detour's free functions accept null, so an
// Impl abandoned halfway through loading is released here too.
NavMeshData::Impl::~Impl() {
    dtFreeNavMeshQuery(shortQuery);
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

// Prepares a loaded mesh for lookups. It must run after the last tile is added, since the counts,
// the queries and the polygon index are all taken from the tiles present now. Throws when a query
// cannot be created.
void NavMeshData::Impl::Finish() {
    // Half-size of the box in which path ends look for ground: a radius of 0.3 gives the minimum
    // of 1 sideways, a radius of 0.8 gives 1.6. Vertically it is the agent's height.
    extents[0] = extents[2] = std::max(1.0f, 2.0f * settings.agentRadius);
    extents[1] = settings.agentHeight;
    tiles = 0;
    polygons = 0;
    const dtNavMesh* m = mesh;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (!t || !t->header) continue;
        ++tiles;
        polygons += t->header->polyCount;
    }
    query = dtAllocNavMeshQuery();
    if (!query || dtStatusFailed(query->init(mesh, kSearchNodes)))
        throw std::runtime_error("NavMeshData: could not create the mesh query (out of memory?)");
    shortQuery = dtAllocNavMeshQuery();
    if (!shortQuery || dtStatusFailed(shortQuery->init(mesh, kShortSearchNodes)))
        throw std::runtime_error("NavMeshData: could not create the mesh query (out of memory?)");
    endAnswers.assign(kEndAnswers, EndAnswer{});
    routeScratch.resize(kMaxPathPolygons);
    IndexPolygons();
}

// Gives every polygon a dense index, records its horizontal bounds, and floods over the links to
// number the connected pieces. Apart and RouteToNearest use the result to recognise an unreachable
// end without a search. A later change to tiles or polygon flags would make these tables stale.
void NavMeshData::Impl::IndexPolygons() {
    const dtNavMesh* m = mesh;
    tileBase.assign(static_cast<size_t>(m->getMaxTiles()), 0);
    int count = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        // Running total of the polygons in the tiles before this one. Slots holding 3, 0 and 4
        // polygons get bases 0, 3 and 3, and count ends at 7; an empty slot takes no indices.
        tileBase[static_cast<size_t>(i)] = count;
        const dtMeshTile* t = m->getTile(i);
        if (t && t->header) count += t->header->polyCount;
    }
    polyBounds.assign(static_cast<size_t>(count) * 4, 0.0f);
    piece.assign(static_cast<size_t>(count), -1);
    std::vector<dtPolyRef> refs(static_cast<size_t>(count), 0);
    bool oneWay = false;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (!t || !t->header) continue;
        const dtPolyRef base = m->getPolyRefBase(t);
        for (int k = 0; k < t->header->polyCount; ++k) {
            const dtPoly* poly = &t->polys[k];
            const size_t at = static_cast<size_t>(tileBase[static_cast<size_t>(i)] + k);
            // Detour keeps the polygon number in the low bits of a reference, so or-ing k into the
            // tile's base names polygon k.
            refs[at] = base | static_cast<dtPolyRef>(k);
            float* b = &polyBounds[at * 4];
            // Stored as min x, max x, min z, max z. Starting from reversed infinities lets the
            // first vertex set all four.
            b[0] = b[2] = std::numeric_limits<float>::infinity();
            b[1] = b[3] = -std::numeric_limits<float>::infinity();
            for (int v = 0; v < poly->vertCount; ++v) {
                const float* p = &t->verts[poly->verts[v] * 3];
                b[0] = std::min(b[0], p[0]);
                b[1] = std::max(b[1], p[0]);
                b[2] = std::min(b[2], p[2]);
                b[3] = std::max(b[3], p[2]);
            }
            // An off-mesh connection may be passable in one direction only. Links then no longer
            // prove that both ends reach each other, so a single one turns the piece shortcut off
            // for the whole mesh.
            if (poly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) oneWay = true;
        }
    }
    // Pieces of ground: flood over the links from each polygon not yet in one.
    piecePolys.clear();
    // Piece id owns piecePolys from pieceStart[id] up to pieceStart[id + 1]. Pieces of 5 and 3
    // polygons give starts 0, 5, 8, so the leading 0 and the end pushed after each flood are both
    // needed.
    pieceStart.assign(1, 0);
    std::vector<int> stack;
    for (int seed = 0; seed < count; ++seed) {
        if (piece[static_cast<size_t>(seed)] >= 0 || refs[static_cast<size_t>(seed)] == 0) continue;
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        m->getTileAndPolyByRefUnsafe(refs[static_cast<size_t>(seed)], &tile, &poly);
        if ((poly->flags & 0xffff) == 0) continue;  // no search enters it
        const int id = static_cast<int>(pieceStart.size()) - 1;
        piece[static_cast<size_t>(seed)] = id;
        stack.assign(1, seed);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            piecePolys.push_back(refs[static_cast<size_t>(at)]);
            // Link numbers are indices into the polygon's own tile, and the flood crosses tiles,
            // so the tile must be fetched again for each polygon taken off the stack.
            m->getTileAndPolyByRefUnsafe(refs[static_cast<size_t>(at)], &tile, &poly);
            for (unsigned l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
                const dtPolyRef next = tile->links[l].ref;
                if (!next) continue;
                const dtMeshTile* nt = nullptr;
                const dtPoly* np = nullptr;
                m->getTileAndPolyByRefUnsafe(next, &nt, &np);
                if ((np->flags & 0xffff) == 0) continue;
                const int ni = PolyIndex(next);
                if (piece[static_cast<size_t>(ni)] >= 0) continue;
                // Marked when pushed, not when popped: a polygon linked from several neighbours
                // would otherwise be stacked and listed more than once.
                piece[static_cast<size_t>(ni)] = id;
                stack.push_back(ni);
            }
        }
        pieceStart.push_back(static_cast<int>(piecePolys.size()));
    }
    // A copy of the bounds in piece order, so RouteToNearest can scan one piece straight through
    // without looking up each polygon's index.
    pieceBounds.resize(piecePolys.size() * 4);
    for (size_t i = 0; i < piecePolys.size(); ++i)
        std::copy_n(&polyBounds[static_cast<size_t>(PolyIndex(piecePolys[i])) * 4], 4, &pieceBounds[i * 4]);
    piecesKnown = !oneWay;
}

// True only when no route can join the two polygons. The pieces were flooded through every polygon
// with a flag set, so they describe what is reachable only for a filter that lets all of those in;
// with a narrower mask, parts of a piece may be closed to the search. A polygon without flags has
// piece -1 and proves nothing.
bool NavMeshData::Impl::Apart(dtPolyRef a, dtPolyRef b, const dtQueryFilter& filter) const {
    if (!piecesKnown || filter.getIncludeFlags() != 0xffff || filter.getExcludeFlags() != 0) return false;
    const int pa = piece[static_cast<size_t>(PolyIndex(a))], pb = piece[static_cast<size_t>(PolyIndex(b))];
    return pa >= 0 && pb >= 0 && pa != pb;
}

// Detour polygon flags are 16 bits wide, so the upper half of the mask is dropped. A mask of 5
// admits polygons with flag bit 0 or bit 2 set; -1 becomes 0xffff, the value Apart asks for.
dtQueryFilter NavMeshData::Impl::FilterFor(int areaMask) {
    dtQueryFilter f;
    f.setIncludeFlags(static_cast<unsigned short>(areaMask & 0xffff));
    f.setExcludeFlags(0);
    return f;
}

// Returns 0 both when the query fails and when no admitted polygon lies in the box. The point in
// nearest means something only with a nonzero result.
dtPolyRef NavMeshData::Impl::Nearest(const float* pos, const float* ext, const dtQueryFilter& filter,
                                     float* nearest) const {
    dtPolyRef ref = 0;
    if (dtStatusFailed(query->findNearestPoly(pos, ext, &filter, &ref, nearest))) return 0;
    return ref;
}

// Nearest with a table of earlier answers in front. The point's bits choose a slot, and a hit
// needs the same point, box and flags bit for bit, so two points sharing a slot merely overwrite
// each other. Misses are remembered as well, with ref 0. Answers stay right only as long as the
// mesh does not change.
dtPolyRef NavMeshData::Impl::NearestEnd(const float* pos, const float* ext, const dtQueryFilter& filter,
                                        float* nearest) const {
    if (!reuseAnswers) return Nearest(pos, ext, filter, nearest);
    std::uint32_t bits[3];
    std::memcpy(bits, pos, sizeof bits);
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the point's words
    for (std::uint32_t b : bits) h = (h ^ b) * 1099511628211ull;
    EndAnswer& e = endAnswers[static_cast<size_t>(h >> 40) % endAnswers.size()];
    const unsigned short include = filter.getIncludeFlags(), exclude = filter.getExcludeFlags();
    if (e.used && std::memcmp(e.pos, pos, sizeof e.pos) == 0 && std::memcmp(e.ext, ext, sizeof e.ext) == 0 &&
        e.include == include && e.exclude == exclude) {
        dtVcopy(nearest, e.nearest);
        return e.ref;
    }
    e.ref = Nearest(pos, ext, filter, e.nearest);
    if (!e.ref) dtVcopy(e.nearest, pos);  // (Detour leaves the point as it was given)
    std::memcpy(e.pos, pos, sizeof e.pos);
    std::memcpy(e.ext, ext, sizeof e.ext);
    e.include = include;
    e.exclude = exclude;
    e.used = true;
    dtVcopy(nearest, e.nearest);
    return e.ref;
}

// Tries the query with the small node pool first and repeats the search with the large one only if
// the small pool ran out. The route is left in routeScratch, valid until the next search. searched
// names the query that produced it, because FindRoute goes on to read that query's node pool.
dtStatus NavMeshData::Impl::SearchPath(dtPolyRef startRef, dtPolyRef endRef, const float* startPos,
                                       const float* endPos, const dtQueryFilter& filter, int& count,
                                       const dtNavMeshQuery*& searched) const {
    // A search that never ran out of nodes made the very same steps as it would with more of them (the
    // nodes are taken in the same order, the open list sees the same pushes), so its route is the one
    // the full query gives.
    if (reuseAnswers) {
        count = 0;
        const dtStatus st = shortQuery->findPath(startRef, endRef, startPos, endPos, &filter, routeScratch.data(),
                                                 &count, kMaxPathPolygons);
        if (!dtStatusDetail(st, DT_OUT_OF_NODES)) {
            searched = shortQuery;
            return st;
        }
    }
    count = 0;
    searched = query;
    return query->findPath(startRef, endRef, startPos, endPos, &filter, routeScratch.data(), &count, kMaxPathPolygons);
}

// Squared distance in the xz plane from p to the polygon's bounds, 0 when p is inside them. For
// bounds x 0 to 4 and z 0 to 2, the point x 7, z 1 gives dx 3, dz 0 and the result 9.
float NavMeshData::Impl::FlatBoundsDistSqr(dtPolyRef ref, const float* p) const {
    const float* b = &polyBounds[static_cast<size_t>(PolyIndex(ref)) * 4];
    const float dx = std::max({b[0] - p[0], 0.0f, p[0] - b[1]});
    const float dz = std::max({b[2] - p[2], 0.0f, p[2] - b[3]});
    return dx * dx + dz * dz;
}

// Fills route with polygons from start to end. When the end cannot be reached, the route leads to
// the closest polygon found, and endPos is moved onto that polygon, so the caller must use the
// changed point. If RouteToNearest declines, it has left endPos and route untouched and the
// ordinary search takes over.
NavMeshPathStatus NavMeshData::Impl::FindRoute(dtPolyRef startRef, const float* startPos, dtPolyRef endRef,
                                               float* endPos, const dtQueryFilter& filter,
                                               std::vector<std::uint32_t>& route) const {
    // An end on ground the start cannot reach: the search below would flood every polygon it can
    // reach before giving up. The reachable polygon nearest the end is found directly instead, and the
    // route searched to it.
    if (nearestDirectly && Apart(startRef, endRef, filter) && RouteToNearest(startRef, startPos, endPos, filter, route))
        return NavMeshPathStatus::PathPartial;
    // Searched into a buffer kept with the mesh: sizing `route` to the longest route first would clear
    // thousands of entries on every search.
    int n = 0;
    const dtNavMeshQuery* searched = nullptr;
    const dtStatus st = SearchPath(startRef, endRef, startPos, endPos, filter, n, searched);
    if (dtStatusFailed(st) || n <= 0) {
        route.clear();
        return NavMeshPathStatus::PathInvalid;
    }
    route.assign(routeScratch.data(), routeScratch.data() + n);
    if (route.back() == endRef) return NavMeshPathStatus::PathComplete;

    // Unreachable end. Detour's route ends at the polygon whose entry point looked closest to the
    // goal, which can be well off the truly closest point. Every polygon the search reached is in its
    // node pool with a parent link, so pick the one nearest the goal and route to it instead.
    const dtNodePool* pool = searched->getNodePool();
    const dtNode* best = nullptr;
    float bestDist = std::numeric_limits<float>::infinity();
    // Node indices count from 1 in Detour; 0 stands for no node. That is also what ends the parent
    // walks below, as the start node's parent index is 0.
    for (int i = 1; i <= pool->getNodeCount(); ++i) {
        const dtNode* node = pool->getNodeAtIdx(static_cast<unsigned>(i));
        if (!node->id) continue;
        // The nearest boundary point lies within the polygon's horizontal bounds (a goal inside them
        // counts as at distance 0), so a polygon whose bounds are already farther than the best found
        // cannot win; the margin keeps rounding from ever skipping a winner.
        if (bestDist < std::numeric_limits<float>::infinity() &&
            FlatBoundsDistSqr(node->id, endPos) * 0.999f > bestDist + 1e-6f)
            continue;
        float c[3];
        if (dtStatusFailed(query->closestPointOnPolyBoundary(node->id, endPos, c))) continue;
        const float d = dtVdistSqr(c, endPos);
        if (d < bestDist) {
            bestDist = d;
            best = node;
        }
    }
    // Parent links run from the goal back to the start, so one walk counts the polygons and a
    // second fills the route from its end: for a chain of 3, slots 2, 1, 0. A chain longer than a
    // route may be is not used, and Detour's own route stays.
    if (best && best->id != route.back()) {
        int length = 0;
        for (const dtNode* at = best; at; at = pool->getNodeAtIdx(at->pidx)) ++length;
        if (length <= kMaxPathPolygons) {
            route.resize(length);
            int i = length;
            for (const dtNode* at = best; at; at = pool->getNodeAtIdx(at->pidx)) route[--i] = at->id;
        }
    }
    // Moves the end onto the last polygon actually reached. If the projection fails, endPos keeps
    // its value.
    float closest[3];
    if (dtStatusSucceed(query->closestPointOnPoly(route.back(), endPos, closest, nullptr)))
        std::memcpy(endPos, closest, sizeof closest);
    return NavMeshPathStatus::PathPartial;
}

// Scans the start's piece for the polygon closest to endPos, then searches a route to it. Call it
// only after Apart has returned true, which guarantees that the start has a piece number to index
// with. Every return of false comes before route or endPos is written, so the caller can fall
// back.
bool NavMeshData::Impl::RouteToNearest(dtPolyRef startRef, const float* startPos, float* endPos,
                                       const dtQueryFilter& filter, std::vector<std::uint32_t>& route) const {
    const int id = piece[static_cast<size_t>(PolyIndex(startRef))];
    const int begin = pieceStart[static_cast<size_t>(id)], end = pieceStart[static_cast<size_t>(id) + 1];
    if (end - begin > kSearchNodes) return false;  // the search would stop short of all of it
    // Each polygon's horizontal distance by its bounds (the bounds of the piece lie side by side in its
    // order). The polygon nearest by its bounds is tried first: the best found at once lets the scan
    // skip nearly every other one. The winner is the first polygon in the piece's order at the least
    // distance, as a plain scan in that order finds it.
    boundsScratch.resize(static_cast<size_t>(end - begin));
    int seed = -1;
    float seedBounds = std::numeric_limits<float>::infinity();
    for (int i = begin; i < end; ++i) {
        const float* b = &pieceBounds[static_cast<size_t>(i) * 4];
        const float dx = std::max({b[0] - endPos[0], 0.0f, endPos[0] - b[1]});
        const float dz = std::max({b[2] - endPos[2], 0.0f, endPos[2] - b[3]});
        const float flat = dx * dx + dz * dz;
        boundsScratch[static_cast<size_t>(i - begin)] = flat;
        if (flat < seedBounds) {
            seedBounds = flat;
            seed = i;
        }
    }
    dtPolyRef best = 0;
    int bestAt = -1;
    float bestDist = std::numeric_limits<float>::infinity(), bestPoint[3] = {0, 0, 0};
    auto consider = [&](int i) {
        const dtPolyRef ref = piecePolys[static_cast<size_t>(i)];
        float c[3];
        if (dtStatusFailed(query->closestPointOnPolyBoundary(ref, endPos, c))) return;
        const float d = dtVdistSqr(c, endPos);
        // The seed is tried out of order, so ties need the index as well. If seed 7 lies at
        // squared distance 2 and polygon 3 then also gives 2, polygon 3 replaces it, just as a
        // scan from the front would have kept it.
        if (d < bestDist || (d == bestDist && i < bestAt)) {
            bestDist = d;
            best = ref;
            bestAt = i;
            dtVcopy(bestPoint, c);
        }
    };
    if (seed >= 0) consider(seed);
    for (int i = begin; i < end; ++i) {
        // As in the search's own fallback: bounds already farther than the best cannot win.
        if (i == seed || (best && boundsScratch[static_cast<size_t>(i - begin)] * 0.999f > bestDist + 1e-6f)) continue;
        consider(i);
    }
    if (!best) return false;
    int n = 0;
    const dtNavMeshQuery* searched = nullptr;
    const dtStatus st = SearchPath(startRef, best, startPos, bestPoint, filter, n, searched);
    // A route that stops before the chosen polygon is no use here, because endPos is about to be
    // placed on that polygon.
    if (dtStatusFailed(st) || n <= 0 || routeScratch[static_cast<size_t>(n) - 1] != best) return false;
    route.assign(routeScratch.data(), routeScratch.data() + n);
    float closest[3];
    if (dtStatusSucceed(query->closestPointOnPoly(best, endPos, closest, nullptr)))
        std::memcpy(endPos, closest, sizeof closest);
    return true;
}

// Turns a polygon route into corner points by Detour's string pulling. The corners are cleared
// first, so an empty route gives an empty list.
void NavMeshData::Impl::StraightCorners(const float* startPos, const float* endPos,
                                        const std::vector<std::uint32_t>& route, std::vector<Vector3>& corners) const {
    corners.clear();
    if (route.empty()) return;
    // Room for the start, the end and one corner per polygon: a route of 3 polygons gets 5
    // corners, or 15 floats.
    const int maxCorners = static_cast<int>(route.size()) + 2;
    cornerScratch.resize(static_cast<size_t>(maxCorners) * 3);
    cornerFlagScratch.resize(maxCorners);
    int n = 0;
    // The cast needs dtPolyRef to be 32 bits wide, like the route's elements. A Detour build with
    // 64-bit references would break it.
    query->findStraightPath(startPos, endPos, reinterpret_cast<const dtPolyRef*>(route.data()),
                            static_cast<int>(route.size()), cornerScratch.data(), cornerFlagScratch.data(), nullptr,
                            &n, maxCorners, 0);
    corners.reserve(n);
    for (int i = 0; i < n; ++i)
        corners.push_back({cornerScratch[i * 3], cornerScratch[i * 3 + 1], cornerScratch[i * 3 + 2]});
}

// ---- NavMeshData -----------------------------------------------------------------------------------

NavMeshData::NavMeshData(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
NavMeshData::~NavMeshData() = default;

const NavMeshBuildSettings& NavMeshData::settings() const { return impl_->settings; }
std::uint64_t NavMeshData::sourceHash() const { return impl_->sourceHash; }
int NavMeshData::tileCount() const { return impl_->tiles; }
int NavMeshData::polygonCount() const { return impl_->polygons; }
Vector3 NavMeshData::boundsMin() const { return {impl_->bmin[0], impl_->bmin[1], impl_->bmin[2]}; }
Vector3 NavMeshData::boundsMax() const { return {impl_->bmax[0], impl_->bmax[1], impl_->bmax[2]}; }
Vector3 NavMeshData::queryExtents() const { return {impl_->extents[0], impl_->extents[1], impl_->extents[2]}; }

bool NavMeshData::SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance,
                                 int areaMask) const {
    if (!Finite(sourcePosition))
        throw std::invalid_argument("NavMeshData::SamplePosition: position " + Str(sourcePosition) + " is not finite");
    // Written as a negated comparison so that NaN is refused too; a plain test for less than zero
    // would let it through.
    if (!(maxDistance >= 0) || !std::isfinite(maxDistance))
        throw std::invalid_argument("NavMeshData::SamplePosition: maxDistance " + std::to_string(maxDistance) +
                                    " must be finite and >= 0");
    // Set before the lookup, so a miss reports the source position and an infinite distance
    // instead of the caller's old values.
    hit = NavMeshHit{};
    hit.position = sourcePosition;
    hit.distance = std::numeric_limits<float>::infinity();
    const float ext[3] = {maxDistance, maxDistance, maxDistance};
    const dtQueryFilter filter = Impl::FilterFor(areaMask);
    float nearest[3];
    // Passes the address of x as an array of three floats, so Vector3 must keep x, y and z side by
    // side.
    const dtPolyRef ref = impl_->Nearest(&sourcePosition.x, ext, filter, nearest);
    if (!ref) return false;
    const Vector3 p{nearest[0], nearest[1], nearest[2]};
    const float d = Vector3::Distance(p, sourcePosition);
    // The search covers a box, not a sphere. With maxDistance 1, a point 0.9 away along both x and
    // z is inside the box but about 1.27 from the source, so it is turned down.
    if (d > maxDistance) return false;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    impl_->mesh->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
    hit.position = p;
    hit.distance = d;
    // The area number becomes a single bit: area 3 gives mask 8.
    hit.mask = 1 << poly->getArea();
    hit.hit = true;
    return true;
}

// Returns false when either end has no ground within the search box or the search fails, and true
// for partial paths as well, so callers must read the status to tell them apart. Points that are
// not finite throw before the path is touched.
bool NavMeshData::CalculatePath(const Vector3& from, const Vector3& to, int areaMask, NavMeshPath& path) const {
    if (!Finite(from) || !Finite(to))
        throw std::invalid_argument("NavMeshData::CalculatePath: " + std::string(!Finite(from) ? "start " : "end ") +
                                    Str(!Finite(from) ? from : to) + " is not finite");
    path.ClearCorners();
    path.meshSerial_ = impl_->serial;
    const dtQueryFilter filter = Impl::FilterFor(areaMask);
    float start[3], end[3];
    const dtPolyRef startRef = impl_->Nearest(&from.x, impl_->extents, filter, start);
    if (!startRef) return false;
    // Only the end goes through the answer table; the start is looked up afresh on each call.
    const dtPolyRef endRef = impl_->NearestEnd(&to.x, impl_->extents, filter, end);
    if (!endRef) return false;
    path.status_ = impl_->FindRoute(startRef, start, endRef, end, filter, path.polygons_);
    if (path.status_ == NavMeshPathStatus::PathInvalid) return false;
    // The corners are straightened when asked for; the end is found here as the straightening finds
    // it: on the last polygon, and merged into the start when the two all but coincide.
    float first[3], last[3];
    const dtNavMeshQuery* q = impl_->query;
    const bool projected = dtStatusSucceed(q->closestPointOnPolyBoundary(path.polygons_.front(), start, first)) &&
                           dtStatusSucceed(q->closestPointOnPolyBoundary(path.polygons_.back(), end, last));
    // Without both projections the snapped points stand in, and merges below is then true, so the
    // corners are worked out at once.
    if (!projected) dtVcopy(first, start), dtVcopy(last, end);
    path.from_ = {start[0], start[1], start[2]};
    path.to_ = {end[0], end[1], end[2]};
    path.end_ = {last[0], last[1], last[2]};
    // The path keeps a weak reference, so pending corners do not hold the mesh alive. If no
    // shared_ptr owns this object, the reference is already expired and the corners are
    // straightened below.
    path.pending_ = weak_from_this();
    // An end that all but coincides with the start or with a corner of the last polygon may be merged
    // into a corner before it: those few are straightened now, and end at the last corner.
    bool merges = !projected || dtVequal(first, last);
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    impl_->mesh->getTileAndPolyByRefUnsafe(path.polygons_.back(), &tile, &poly);
    for (int k = 0; k < poly->vertCount && !merges; ++k) merges = dtVequal(&tile->verts[poly->verts[k] * 3], last);
    if (merges || path.pending_.expired()) {
        path.pending_.reset();
        impl_->StraightCorners(start, end, path.polygons_, path.corners_);
        path.end_ = path.corners_.empty() ? Vector3{end[0], end[1], end[2]} : path.corners_.back();
    }
    return true;
}

// Writes the fields in the order Deserialize reads them, so the two must change together.
std::vector<std::uint8_t> NavMeshData::Serialize() const {
    Writer w;
    w.PutBytes(kMagic, sizeof kMagic);
    w.Put(kFormatVersion);
    w.Put(static_cast<std::uint32_t>(DT_NAVMESH_VERSION));
    w.Put(impl_->sourceHash);
    PutSettings(w, impl_->settings);
    const dtNavMesh* m = impl_->mesh;
    const dtNavMeshParams* params = m->getParams();
    w.Put(*params);
    for (float v : impl_->bmin) w.Put(v);
    for (float v : impl_->bmax) w.Put(v);
    std::uint32_t count = 0;
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        // The same test as in the writing loop below. If they differed, the stored count would not
        // match the tiles that follow.
        if (t && t->header && t->dataSize > 0) ++count;
    }
    w.Put(count);
    for (int i = 0; i < m->getMaxTiles(); ++i) {
        const dtMeshTile* t = m->getTile(i);
        if (!t || !t->header || t->dataSize <= 0) continue;
        w.Put(static_cast<std::uint32_t>(t->dataSize));
        w.PutBytes(t->data, static_cast<size_t>(t->dataSize));
    }
    // The sum is computed before Put appends it, so it covers everything except itself.
    w.Put(Checksum(w.bytes.data(), w.bytes.size()));
    // A member of a local is not moved implicitly on return; without the move the whole buffer
    // would be copied.
    return std::move(w.bytes);
}

// Rebuilds a mesh from Serialize's bytes. Bad input gives null with a reason in error, if one was
// passed. Magic and versions are compared ahead of the checksum, so a file of another kind or
// version is named as such. On any failure the unique_ptr releases whatever has been built so far.
std::shared_ptr<NavMeshData> NavMeshData::Deserialize(std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::shared_ptr<NavMeshData> {
        if (error) *error = why;
        return nullptr;
    };
    std::uint64_t sum = 0;
    if (bytes.size() < sizeof sum) return fail("too short to be a navigation mesh");
    // The last 8 bytes are the checksum. They are cut off here, so that the sum and the final
    // AtEnd test see only the contents.
    std::memcpy(&sum, bytes.data() + bytes.size() - sizeof sum, sizeof sum);
    bytes = bytes.first(bytes.size() - sizeof sum);
    Reader r(bytes);
    char magic[4];
    std::uint32_t format = 0, tileVersion = 0;
    for (char& c : magic)
        if (!r.Get(c)) return fail("too short to be a navigation mesh");
    if (std::memcmp(magic, kMagic, sizeof magic) != 0) return fail("not a navigation mesh (bad magic)");
    if (!r.Get(format) || format != kFormatVersion)
        return fail("navigation mesh format " + std::to_string(format) + ", this build reads " +
                    std::to_string(kFormatVersion));
    if (!r.Get(tileVersion) || tileVersion != static_cast<std::uint32_t>(DT_NAVMESH_VERSION))
        return fail("tiles of Detour version " + std::to_string(tileVersion) + ", this build reads " +
                    std::to_string(DT_NAVMESH_VERSION));
    auto impl = std::make_unique<Impl>();
    dtNavMeshParams params;
    std::uint32_t count = 0;
    if (!r.Get(impl->sourceHash) || !GetSettings(r, impl->settings) || !r.Get(params)) return fail("truncated header");
    for (float& v : impl->bmin)
        if (!r.Get(v)) return fail("truncated header");
    for (float& v : impl->bmax)
        if (!r.Get(v)) return fail("truncated header");
    if (!r.Get(count)) return fail("truncated header");
    // Checked before Detour is given the parameters or a single tile.
    if (Checksum(bytes.data(), bytes.size()) != sum) return fail("checksum mismatch (damaged or truncated)");
    impl->mesh = dtAllocNavMesh();
    if (!impl->mesh || dtStatusFailed(impl->mesh->init(&params))) return fail("bad mesh parameters");
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        const std::uint8_t* src = r.Get(size) ? r.Take(size) : nullptr;
        if (!src || size == 0)
            return fail("tile " + std::to_string(i) + " of " + std::to_string(count) + " is truncated");
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) return fail("out of memory reading tile " + std::to_string(i));
        std::memcpy(data, src, size);
        // With DT_TILE_FREE_DATA the mesh owns the block once addTile succeeds and frees it with
        // the tile. After a failure it is still ours, hence the dtFree.
        if (dtStatusFailed(impl->mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return fail("tile " + std::to_string(i) + " is damaged or does not fit the mesh");
        }
    }
    if (!r.AtEnd()) return fail("unexpected bytes after the last tile");
    // All tiles are in place now, as Finish requires. A failure there is thrown, not reported
    // through error.
    impl->Finish();
    return std::shared_ptr<NavMeshData>(new NavMeshData(std::move(impl)));
}

}  // namespace platform
