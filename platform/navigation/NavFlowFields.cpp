#include "platform/navigation/NavFlowFields.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/navigation/detail/NavMeshDataImpl.h"

namespace platform {

namespace {

// Search nodes of one field's frontier, kept between steps.
constexpr std::size_t kHeapReserve = 4096;
// End polygons counted in one step (a request past these is left to the path search).
constexpr std::size_t kAskedReserve = 64;

struct Field {
    dtPolyRef root = 0;
    // Per polygon (dense index): distance to the root, the neighbour nearer to it (0 at the root) and
    // the step the search reached it in (older entries are stale).
    std::vector<float> cost;
    std::vector<dtPolyRef> toward;
    std::vector<std::uint32_t> reached;
};

}  // namespace

struct NavFlowFields::Impl {
    std::shared_ptr<const NavMeshData> meshPtr;
    const NavMeshData::Impl* mesh = nullptr;
    dtQueryFilter filter = NavMeshData::Impl::FilterFor(kNavMeshAllAreas);
    std::size_t polygons = 0;
    std::vector<float> centre;  // per polygon: x, y, z of its vertices' mean
    std::uint32_t step = 1;
    std::vector<Vector3> sources;
    bool sourcesBuilt = false;
    std::vector<Field> fields;  // kMaxFields, each sized on first use
    int used = 0;               // fields built this step
    std::vector<std::pair<dtPolyRef, int>> asked;  // end polygons asked for this step, and how often
    std::vector<std::pair<float, dtPolyRef>> heap;
    std::vector<std::uint32_t> mark;
    std::uint32_t markSerial = 0;
    std::vector<dtPolyRef> up, down, route;

    std::size_t Index(dtPolyRef ref) const { return static_cast<std::size_t>(mesh->PolyIndex(ref)); }

    void IndexCentres() {
        polygons = mesh->piece.size();
        centre.assign(polygons * 3, 0.0f);
        const dtNavMesh* m = mesh->mesh;
        for (int i = 0; i < m->getMaxTiles(); ++i) {
            const dtMeshTile* t = m->getTile(i);
            if (!t || !t->header) continue;
            for (int k = 0; k < t->header->polyCount; ++k) {
                const dtPoly& poly = t->polys[k];
                float* c = &centre[(static_cast<std::size_t>(mesh->tileBase[static_cast<std::size_t>(i)]) + k) * 3];
                for (int v = 0; v < poly.vertCount; ++v) dtVadd(c, c, &t->verts[poly.verts[v] * 3]);
                if (poly.vertCount > 0) dtVscale(c, c, 1.0f / static_cast<float>(poly.vertCount));
            }
        }
    }

    const Field* Live(dtPolyRef root) const {
        for (int i = 0; i < used; ++i)
            if (fields[static_cast<std::size_t>(i)].root == root) return &fields[static_cast<std::size_t>(i)];
        return nullptr;
    }

    // The bounded Dijkstra search from `root`; null when this step has built its fields already.
    const Field* Build(dtPolyRef root) {
        if (const Field* f = Live(root)) return f;
        if (used >= kMaxFields) return nullptr;
        Field& f = fields[static_cast<std::size_t>(used++)];
        if (f.cost.size() != polygons) {
            f.cost.assign(polygons, 0.0f);
            f.toward.assign(polygons, 0);
            f.reached.assign(polygons, 0);
        }
        f.root = root;
        const auto nearer = [](const std::pair<float, dtPolyRef>& a, const std::pair<float, dtPolyRef>& b) {
            return a.first > b.first;
        };
        heap.clear();
        const std::size_t ri = Index(root);
        f.cost[ri] = 0;
        f.toward[ri] = 0;
        f.reached[ri] = step;
        heap.push_back({0.0f, root});
        const dtNavMesh* m = mesh->mesh;
        while (!heap.empty()) {
            std::pop_heap(heap.begin(), heap.end(), nearer);
            const auto [c, ref] = heap.back();
            heap.pop_back();
            const std::size_t i = Index(ref);
            if (c > f.cost[i]) continue;  // reached more cheaply since it was queued
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            m->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
            for (unsigned int l = poly->firstLink; l != DT_NULL_LINK; l = tile->links[l].next) {
                const dtPolyRef next = tile->links[l].ref;
                if (!next) continue;
                const dtMeshTile* nt = nullptr;
                const dtPoly* np = nullptr;
                m->getTileAndPolyByRefUnsafe(next, &nt, &np);
                if (!(np->flags & filter.getIncludeFlags()) || (np->flags & filter.getExcludeFlags())) continue;
                const std::size_t j = Index(next);
                const float nc = c + dtVdist(&centre[i * 3], &centre[j * 3]);
                if (nc > kReach || (f.reached[j] == step && nc >= f.cost[j])) continue;
                f.cost[j] = nc;
                f.toward[j] = ref;
                f.reached[j] = step;
                heap.push_back({nc, next});
                std::push_heap(heap.begin(), heap.end(), nearer);
            }
        }
        return &f;
    }

    void BuildSources() {
        sourcesBuilt = true;
        for (const Vector3& s : sources) {
            float nearest[3];
            if (const dtPolyRef ref = mesh->Nearest(&s.x, mesh->extents, filter, nearest)) Build(ref);
        }
    }

    bool Reached(const Field& f, dtPolyRef ref) const { return f.reached[Index(ref)] == step; }

    // The route from `start` up the field to where it meets the way from `end`, then down to `end`,
    // into `route`. False when either is off the field or the route is too long for a path.
    bool Route(const Field& f, dtPolyRef start, dtPolyRef end) {
        if (!Reached(f, start) || !Reached(f, end)) return false;
        if (mark.size() != polygons) mark.assign(polygons, 0);
        if (++markSerial == 0) {
            std::fill(mark.begin(), mark.end(), 0);
            markSerial = 1;
        }
        down.clear();
        for (dtPolyRef r = end; r; r = f.toward[Index(r)]) {
            mark[Index(r)] = markSerial;
            down.push_back(r);
        }
        up.clear();
        dtPolyRef r = start;
        while (mark[Index(r)] != markSerial) {
            up.push_back(r);
            r = f.toward[Index(r)];
        }
        const std::size_t meet = static_cast<std::size_t>(std::find(down.begin(), down.end(), r) - down.begin());
        if (up.size() + meet + 1 > static_cast<std::size_t>(NavMeshData::Impl::kMaxPathPolygons)) return false;
        route.assign(up.begin(), up.end());
        route.push_back(r);
        for (std::size_t k = meet; k-- > 0;) route.push_back(down[k]);
        return true;
    }

    // How often `end` has been asked for this step, counting this request.
    int Ask(dtPolyRef end) {
        for (auto& [ref, n] : asked)
            if (ref == end) return ++n;
        if (asked.size() < asked.capacity()) asked.push_back({end, 1});
        return 1;
    }
};

NavFlowFields::NavFlowFields(std::shared_ptr<const NavMeshData> mesh) : impl_(std::make_unique<Impl>()) {
    if (!mesh) throw std::invalid_argument("NavFlowFields: no mesh given");
    Impl& m = *impl_;
    m.meshPtr = std::move(mesh);
    m.mesh = &m.meshPtr->impl();
    m.IndexCentres();
    m.fields.resize(kMaxFields);
    m.heap.reserve(kHeapReserve);
    m.asked.reserve(kAskedReserve);
    m.route.reserve(NavMeshData::Impl::kMaxPathPolygons);
    m.up.reserve(NavMeshData::Impl::kMaxPathPolygons);
    m.down.reserve(NavMeshData::Impl::kMaxPathPolygons);
}

NavFlowFields::~NavFlowFields() = default;

void NavFlowFields::BeginStep(const std::vector<Vector3>& sources) {
    Impl& m = *impl_;
    if (++m.step == 0) {
        for (Field& f : m.fields) std::fill(f.reached.begin(), f.reached.end(), 0);
        m.step = 1;
    }
    m.sources.assign(sources.begin(), sources.end());
    m.sourcesBuilt = false;
    m.used = 0;
    m.asked.clear();
}

bool NavFlowFields::CalculatePath(std::uint32_t startPolygon, const Vector3& from, const Vector3& to,
                                  NavMeshPath& path) {
    Impl& m = *impl_;
    if (!m.sourcesBuilt) {
        m.BuildSources();
        counts_.built += static_cast<std::uint64_t>(m.used);
    }
    float end[3];
    const dtPolyRef endRef = m.mesh->NearestEnd(&to.x, m.mesh->extents, m.filter, end);
    if (!endRef || !startPolygon) return false;
    // A field rooted at the end itself; else one whose root (a source) lies near the end; else, for an
    // end asked for again this step, a field of its own.
    const Field* field = m.Live(endRef);
    for (int i = 0; !field && i < m.used; ++i) {
        const Field& f = m.fields[static_cast<std::size_t>(i)];
        if (m.Reached(f, endRef) && f.cost[m.Index(endRef)] <= kNearRoot) field = &f;
    }
    if (!field && m.Ask(endRef) >= 2) {
        field = m.Build(endRef);
        if (field) ++counts_.built;
    }
    if (!field || !m.Route(*field, startPolygon, endRef)) {
        ++counts_.declined;
        return false;
    }
    path.ClearCorners();
    path.polygons_.assign(m.route.begin(), m.route.end());
    path.status_ = NavMeshPathStatus::PathComplete;
    m.meshPtr->FinishPath(&from.x, end, path);
    ++counts_.answered;
    return true;
}

}  // namespace platform
