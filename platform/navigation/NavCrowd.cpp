#include "platform/navigation/NavCrowd.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/core/SlotPool.h"
#include "platform/navigation/detail/NavMeshDataImpl.h"

namespace platform {

namespace {

// An agent counts as at its end within this distance even with a stopping distance of 0.
constexpr float kArriveTolerance = 0.05f;
// Agents closer than this many times their summed radii touch (avoidance keeps a small gap).
constexpr float kTouchFactor = 1.5f;
// An agent held back (slower than this share of its speed) for kBlockedSeconds beside arrived agents
// of its end (within kBlockedFactor summed radii), or within two radii of the end while touching
// another agent bound there, has arrived too: the group is in its way.
constexpr float kBlockedSpeedShare = 0.1f;
constexpr float kBlockedFactor = 2.5f;
constexpr float kBlockedSeconds = 0.5f;
// How far a destination may lie from the mesh: sideways, and in agent heights up or down.
constexpr float kDestinationReach = 4.0f;
constexpr float kDestinationHeights = 2.0f;
// A body this near its agent after a step went where the agent went.
constexpr float kFollowTolerance = 1e-3f;
// DetourCrowd's corridors hold up to 256 polygons; longer routes are followed in pieces (the crowd
// plans the rest when the agent nears the end of the piece).
constexpr int kCorridorPolygons = 255;

std::string Str(const Vector3& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
Vector3 V(const float* p) { return {p[0], p[1], p[2]}; }
float Dist(const float* a, const float* b) { return dtVdist(a, b); }

void CheckParams(const NavAgentParams& p, const char* call) {
    auto bad = [&](const char* field, float v, const char* rule) {
        throw std::invalid_argument(std::string(call) + ": " + field + " " + std::to_string(v) + " must be " + rule);
    };
    if (!std::isfinite(p.radius) || p.radius <= 0) bad("radius", p.radius, "> 0");
    if (!std::isfinite(p.height) || p.height <= 0) bad("height", p.height, "> 0");
    if (!std::isfinite(p.speed) || p.speed < 0) bad("speed", p.speed, ">= 0");
    if (!std::isfinite(p.acceleration) || p.acceleration < 0) bad("acceleration", p.acceleration, ">= 0");
    if (!std::isfinite(p.stoppingDistance) || p.stoppingDistance < 0)
        bad("stoppingDistance", p.stoppingDistance, ">= 0");
}

struct Agent {
    std::uint32_t generation = 0;
    bool alive = false;
    int index = -1;  // in the dtCrowd
    NavAgentParams params;
    bool stopped = false;
    bool hasPath = false;
    bool pending = false;  // a SetDestination search is waiting
    bool queued = false;   // in the search queue
    bool arrived = false;
    bool obstacle = false;  // stands where it is placed; the others steer round it and make way
    float blockedTime = 0;  // how long it has been held back beside arrived agents
    NavMeshPathStatus status = NavMeshPathStatus::PathInvalid;
    Vector3 destination;
    float end[3] = {0, 0, 0};  // on the mesh: the end of the path, or of the pending search
    dtPolyRef endRef = 0;
    float arrivedAt[3] = {0, 0, 0};
    Vector3 parked;  // where an agent off the mesh stands
    float appliedSpeed = -1;
};

}  // namespace

struct NavCrowd::Impl {
    std::shared_ptr<const NavMeshData> meshPtr;
    NavMeshData::Impl* mesh = nullptr;
    Settings settings;
    dtCrowd* crowd = nullptr;
    int capacity = 0;
    float maxRadius = 0;
    SlotPool<Agent, NavAgentId> agents;
    std::vector<int> slotOfIndex;  // dtCrowd index -> slot
    // Agents awaiting a search, from `queueHead` on; a vector, so the steady stream of requests reuses
    // its storage.
    std::vector<NavAgentId> queue;
    std::size_t queueHead = 0;
    dtQueryFilter filter = NavMeshData::Impl::FilterFor(kNavMeshAllAreas);
    std::vector<std::uint32_t> route;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> cells;  // (cell key, slot), sorted
    std::vector<float> push;                                     // per slot: x, z
    // Per slot, whether the overlap pass moved the agent in its last round, and in this one.
    std::vector<unsigned char> movedLast, movedNow;
    struct Body {
        float* pos;  // the crowd agent's position
        float radius, height;
        bool fixed;  // an obstacle: the other agent of an overlapping pair takes the whole push
    };
    std::vector<Body> bodies;  // per slot, for the overlap pass
    // The overlap pass's neighbour lists: slots, list by list, each list's start (by index in `cells`,
    // one more at the end), and a list made anew for an agent pushed into another cell.
    std::vector<std::uint32_t> near, nearBegin, moved;
    struct CellRun {
        std::uint64_t key;
        std::uint32_t begin, end;  // in `cells`
    };
    std::vector<CellRun> runs;
    std::vector<int> table;  // index into `runs`, -1 for an empty entry
    std::size_t tableMask = 0;
    int alive = 0;

    ~Impl() { dtFreeCrowd(crowd); }

    Agent& Get(NavAgentId id, const char* call) {
        Agent* a = agents.Find(id);
        if (!a)
            throw std::invalid_argument(std::string(call) + ": agent " + std::to_string(id.index) + "/" +
                                        std::to_string(id.generation) + " is not in this crowd");
        return *a;
    }
    const Agent& Get(NavAgentId id, const char* call) const { return const_cast<Impl*>(this)->Get(id, call); }

    dtCrowdAgent* Of(const Agent& a) const { return crowd->getEditableAgent(a.index); }
    bool OnMesh(const Agent& a) const { return Of(a)->state != DT_CROWDAGENT_STATE_INVALID; }

    static dtCrowdAgentParams Params(const NavAgentParams& p, float maxSpeed) {
        dtCrowdAgentParams d;
        std::memset(&d, 0, sizeof d);
        d.radius = p.radius;
        d.height = p.height;
        d.maxAcceleration = p.acceleration;
        d.maxSpeed = maxSpeed;
        // Neighbours within this range are avoided. DetourCrowd looks at no more than 32 agents per
        // query (not the nearest 32), so a wide range in a dense horde hides the closest ones.
        d.collisionQueryRange = p.radius * 6.0f;
        d.pathOptimizationRange = p.radius * 30.0f;
        // No separation steering: it acts over the whole query range, so a neighbour metres away
        // holds an agent off its end. Avoidance and collision resolution keep agents apart.
        d.separationWeight = 0.0f;
        d.updateFlags =
            DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
        d.obstacleAvoidanceType = 0;
        d.queryFilterType = 0;
        d.userData = nullptr;
        return d;
    }

    // Replaces the dtCrowd by one with room for `cap` agents up to `radius`, carrying every agent over
    // with its position, velocity, corridor and request.
    void Rebuild(int cap, float radius) {
        dtCrowd* next = dtAllocCrowd();
        if (!next || !next->init(cap, radius, mesh->mesh)) {
            dtFreeCrowd(next);
            throw std::runtime_error("NavCrowd: could not create a crowd of " + std::to_string(cap) +
                                     " agents (out of memory?)");
        }
        dtObstacleAvoidanceParams oa = *next->getObstacleAvoidanceParams(0);
        oa.velBias = 0.5f;
        oa.adaptiveDivs = 7;
        oa.adaptiveRings = 2;
        oa.adaptiveDepth = 3;
        next->setObstacleAvoidanceParams(0, &oa);
        *next->getEditableFilter(0) = filter;

        std::vector<int> nextSlots(cap, -1);
        for (std::uint32_t slot = 0; slot < agents.size(); ++slot) {
            Agent& a = agents[slot];
            if (!a.alive) continue;
            const dtCrowdAgent* old = crowd->getAgent(a.index);
            const int ni = next->addAgent(old->npos, &old->params);
            dtCrowdAgent* na = next->getEditableAgent(ni);
            na->state = old->state;
            dtVcopy(na->npos, old->npos);
            dtVcopy(na->vel, old->vel);
            dtVcopy(na->dvel, old->dvel);
            dtVcopy(na->nvel, old->nvel);
            na->desiredSpeed = old->desiredSpeed;
            na->corridor.reset(old->corridor.getFirstPoly(), old->npos);
            na->corridor.setCorridor(old->corridor.getTarget(), old->corridor.getPath(), old->corridor.getPathCount());
            na->boundary.reset();
            na->partial = old->partial;
            na->topologyOptTime = old->topologyOptTime;
            na->targetRef = old->targetRef;
            dtVcopy(na->targetPos, old->targetPos);
            na->targetReplan = old->targetReplan;
            na->targetReplanTime = old->targetReplanTime;
            na->targetPathqRef = DT_PATHQ_INVALID;
            na->targetState = old->targetState;
            // Searches queued in the old crowd are started again in the new one.
            if (na->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
                na->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH)
                na->targetState = DT_CROWDAGENT_TARGET_REQUESTING;
            a.index = ni;
            nextSlots[ni] = static_cast<int>(slot);
        }
        dtFreeCrowd(crowd);
        crowd = next;
        capacity = cap;
        maxRadius = radius;
        queue.reserve(static_cast<size_t>(cap));  // each agent waits in it at most once
        slotOfIndex = std::move(nextSlots);
    }

    // DetourCrowd separates overlapping agents only among the neighbours its query returned, which in
    // a packed horde can miss the very agent it stands on. This pass separates every overlapping pair
    // (found through a grid of cells two radii wide), then keeps each moved agent on the mesh.
    void ResolveOverlaps() {
        const float cell = 2.0f * maxRadius;
        cells.clear();
        for (std::uint32_t slot = 0; slot < agents.size(); ++slot) {
            const Agent& a = agents[slot];
            if (!a.alive || Of(a)->state != DT_CROWDAGENT_STATE_WALKING) continue;
            const float* p = Of(a)->npos;
            cells.push_back({CellKey(p, cell), slot});
        }
        std::sort(cells.begin(), cells.end());
        IndexCells();
        // What the pass reads of each agent, at hand per slot (the crowd's agents lie behind a call).
        bodies.resize(agents.size());
        for (const auto& [key, slot] : cells)
            bodies[slot] = {Of(agents[slot])->npos, agents[slot].params.radius, agents[slot].params.height,
                            agents[slot].obstacle};
        push.assign(agents.size() * 2, 0.0f);
        movedLast.assign(agents.size(), 1);
        movedNow.assign(agents.size(), 0);
        bool movedAny = false;
        // Each agent's neighbours to test, the agents of the 3x3 cells around the cell it stands in, in
        // the order of the scan: listed once, and again within the rounds only for an agent that has
        // been pushed into another cell.
        near.clear();
        nearBegin.clear();
        for (const auto& [key, slot] : cells) {
            const float* p = bodies[slot].pos;
            nearBegin.push_back(static_cast<std::uint32_t>(near.size()));
            ListNear(static_cast<int>(std::floor(p[0] / cell)), static_cast<int>(std::floor(p[2] / cell)), slot, near);
        }
        nearBegin.push_back(static_cast<std::uint32_t>(near.size()));
        for (int iter = 0; iter < 4; ++iter) {
            bool overlap = false;
            std::fill(push.begin(), push.end(), 0.0f);
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const std::uint32_t slot = cells[i].second;
                const Body& a = bodies[slot];
                if (a.fixed) continue;
                const float* pa = a.pos;
                const int cx = static_cast<int>(std::floor(pa[0] / cell));
                const int cz = static_cast<int>(std::floor(pa[2] / cell));
                const std::uint32_t* list = near.data() + nearBegin[i];
                const std::uint32_t* listEnd = near.data() + nearBegin[i + 1];
                if (Key(cx, cz) != cells[i].first) {  // pushed into another cell
                    moved.clear();
                    ListNear(cx, cz, slot, moved);
                    list = moved.data();
                    listEnd = moved.data() + moved.size();
                }
                // An agent that stood still last round among neighbours that all stood still found no
                // overlap then, and finds none now.
                if (!movedLast[slot] && std::none_of(list, listEnd, [&](std::uint32_t o) { return movedLast[o] != 0; }))
                    continue;
                float dx = 0, dz = 0;
                int count = 0;
                for (; list != listEnd; ++list) {
                    const std::uint32_t other = *list;
                    const Body& b = bodies[other];
                    const float* pb = b.pos;
                    const float minDist = a.radius + b.radius;
                    const float ex = pa[0] - pb[0], ez = pa[2] - pb[2];
                    const float d2 = ex * ex + ez * ez;
                    if (d2 >= minDist * minDist * 0.998f || std::fabs(pa[1] - pb[1]) > (a.height + b.height) * 0.5f)
                        continue;
                    const float d = std::sqrt(d2);
                    float ux, uz;  // from b towards a
                    if (d > 1e-4f) {
                        ux = ex / d;
                        uz = ez / d;
                    } else {
                        // Exactly on top of each other: part along a direction fixed by the pair.
                        const std::uint32_t low = std::min(slot, other);
                        const float angle = static_cast<float>((low * 2654435761u) % 6283u) * 1e-3f;
                        const float sign = slot < other ? 1.0f : -1.0f;
                        ux = sign * std::cos(angle);
                        uz = sign * std::sin(angle);
                    }
                    // Each of the two moves half the overlap; an obstacle does not move.
                    const float half = (minDist - d) * (b.fixed ? 1.0f : 0.5f);
                    dx += ux * half;
                    dz += uz * half;
                    ++count;
                }
                if (count == 0) continue;
                push[slot * 2] = dx / static_cast<float>(count);
                push[slot * 2 + 1] = dz / static_cast<float>(count);
                movedNow[slot] = 1;
                overlap = true;
            }
            if (!overlap) break;
            movedLast.swap(movedNow);
            std::fill(movedNow.begin(), movedNow.end(), 0);
            movedAny = true;
            for (const auto& [key, slot] : cells) {
                float* p = bodies[slot].pos;
                p[0] += push[slot * 2];
                p[2] += push[slot * 2 + 1];
            }
        }
        if (!movedAny) return;
        for (const auto& [key, slot] : cells) {
            dtCrowdAgent* ag = Of(agents[slot]);
            if (dtVdist2DSqr(ag->npos, ag->corridor.getPos()) < 1e-8f) continue;
            ag->corridor.movePosition(ag->npos, mesh->query, &filter);
            dtVcopy(ag->npos, ag->corridor.getPos());
        }
    }

    // Appends the agents of the 3x3 cells around (cx, cz), but `self`, to `out`.
    void ListNear(int cx, int cz, std::uint32_t self, std::vector<std::uint32_t>& out) const {
        for (int z = cz - 1; z <= cz + 1; ++z)
            for (int x = cx - 1; x <= cx + 1; ++x) {
                const CellRun* run = FindCell(Key(x, z));
                if (!run) continue;
                for (std::uint32_t k = run->begin; k != run->end; ++k)
                    if (cells[k].second != self) out.push_back(cells[k].second);
            }
    }

    // Each occupied cell's run in `cells`, found through an open-addressed table of those runs (kept
    // between steps, so a step allocates nothing once the horde has been this large).
    void IndexCells() {
        runs.clear();
        for (std::uint32_t i = 0; i < cells.size();) {
            std::uint32_t j = i + 1;
            while (j < cells.size() && cells[j].first == cells[i].first) ++j;
            runs.push_back({cells[i].first, i, j});
            i = j;
        }
        std::size_t size = 16;
        while (size < runs.size() * 2) size *= 2;
        table.assign(size, -1);
        tableMask = size - 1;
        for (std::size_t r = 0; r < runs.size(); ++r) {
            std::size_t h = Hash(runs[r].key) & tableMask;
            while (table[h] >= 0) h = (h + 1) & tableMask;
            table[h] = static_cast<int>(r);
        }
    }
    const CellRun* FindCell(std::uint64_t key) const {
        for (std::size_t h = Hash(key) & tableMask;; h = (h + 1) & tableMask) {
            const int r = table[h];
            if (r < 0) return nullptr;
            if (runs[static_cast<std::size_t>(r)].key == key) return &runs[static_cast<std::size_t>(r)];
        }
    }
    static std::size_t Hash(std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 32);
    }

    static std::uint64_t Key(int x, int z) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) | static_cast<std::uint32_t>(z);
    }
    static std::uint64_t CellKey(const float* p, float cell) {
        return Key(static_cast<int>(std::floor(p[0] / cell)), static_cast<int>(std::floor(p[2] / cell)));
    }

    void Idle(Agent& a) {
        const float zero[3] = {0, 0, 0};
        crowd->requestMoveVelocity(a.index, zero);
        a.hasPath = false;
        a.pending = false;
        a.arrived = false;
        a.blockedTime = 0;
        a.status = NavMeshPathStatus::PathInvalid;
    }

    // Hands the route (starting at the agent's polygon) to the agent's corridor.
    void Install(Agent& a, const std::uint32_t* polys, int count, const float* end, NavMeshPathStatus status) {
        dtCrowdAgent* ag = Of(a);
        const dtPolyRef firstBefore = ag->corridor.getFirstPoly();
        const int n = std::min(count, kCorridorPolygons);
        ag->corridor.setCorridor(end, reinterpret_cast<const dtPolyRef*>(polys), n);
        ag->targetRef = polys[count - 1];
        dtVcopy(ag->targetPos, end);
        ag->targetState = DT_CROWDAGENT_TARGET_VALID;
        ag->targetReplan = false;
        ag->targetReplanTime = 0;
        ag->targetPathqRef = DT_PATHQ_INVALID;
        ag->partial = status == NavMeshPathStatus::PathPartial;
        // The walls around the agent do not depend on its path: the crowd refreshes them once the agent
        // has moved on or they became invalid, not on every new path (the horde gets one each step).
        if (polys[0] != firstBefore) ag->boundary.reset();
        ag->topologyOptTime = 0;
        ag->ncorners = 0;
        dtVcopy(a.end, end);
        a.endRef = polys[count - 1];
        a.hasPath = true;
        a.pending = false;
        a.status = status;
    }

    void Search(Agent& a) {
        dtCrowdAgent* ag = Of(a);
        if (ag->state != DT_CROWDAGENT_STATE_WALKING) {
            a.pending = false;
            return;
        }
        float end[3];
        dtVcopy(end, a.end);
        const NavMeshPathStatus status =
            mesh->FindRoute(ag->corridor.getFirstPoly(), ag->npos, a.endRef, end, filter, route);
        if (status == NavMeshPathStatus::PathInvalid) {
            Idle(a);
            return;
        }
        Install(a, route.data(), static_cast<int>(route.size()), end, status);
    }

    void Enqueue(Agent& a, std::uint32_t slot) {
        a.pending = true;
        if (!a.queued) {
            queue.push_back(NavAgentId{slot, a.generation});
            a.queued = true;
        }
    }

    // A new end more than a radius from where the agent arrived starts it walking again.
    void KeepArrival(Agent& a, const float* newEnd) {
        if (a.arrived && Dist(newEnd, a.arrivedAt) > a.params.radius) a.arrived = false;
    }

    float Remaining(const Agent& a) const {
        if (!a.hasPath) return 0;
        const dtCrowdAgent* ag = Of(a);
        if (ag->ncorners == 0) return Dist(ag->npos, a.end);
        float d = Dist(ag->npos, ag->cornerVerts);
        for (int i = 1; i < ag->ncorners; ++i) d += Dist(&ag->cornerVerts[(i - 1) * 3], &ag->cornerVerts[i * 3]);
        if (!(ag->cornerFlags[ag->ncorners - 1] & DT_STRAIGHTPATH_END))
            d += Dist(&ag->cornerVerts[(ag->ncorners - 1) * 3], a.end);
        return d;
    }

    float SpeedCap(const Agent& a) const {
        if (a.stopped || a.arrived || !a.hasPath) return 0;
        float speed = a.params.speed;
        if (a.params.autoBraking) {
            // Fastest speed from which the agent can still stop at the stopping distance.
            const float left = std::max(0.0f, Remaining(a) - a.params.stoppingDistance);
            speed = std::min(speed, std::sqrt(2.0f * a.params.acceleration * left));
        }
        return speed;
    }

    bool SameEnd(const Agent& a, const Agent& b) const {
        return Dist(a.end, b.end) <= std::max(a.params.radius, b.params.radius);
    }

    // Whether an agent bound for the same end (one that has arrived, unless `anyAgent`) is within
    // `factor` times the summed radii.
    bool NearArrived(const Agent& a, float factor, bool anyAgent = false) const {
        const dtCrowdAgent* ag = Of(a);
        for (int j = 0; j < ag->nneis; ++j) {
            const int slot = slotOfIndex[ag->neis[j].idx];
            if (slot < 0) continue;
            const Agent& b = agents[slot];
            const dtCrowdAgent* bg = Of(b);
            if (b.obstacle) {
                // An obstacle standing at the agent's end holds it off like an agent arrived there.
                if (dtVdist2D(a.end, bg->npos) > (a.params.radius + b.params.radius) * kBlockedFactor) continue;
            } else if (!(b.arrived || anyAgent) || !b.hasPath || !SameEnd(a, b)) {
                continue;
            }
            if (dtVdist2D(ag->npos, bg->npos) <= (a.params.radius + b.params.radius) * factor) return true;
        }
        return false;
    }

    void UpdateArrival(Agent& a, float dt) {
        if (!a.hasPath || a.pending) return;
        const float threshold = std::max(a.params.stoppingDistance, kArriveTolerance);
        const float left = Remaining(a);
        if (!a.arrived) {
            const bool slow = dtVlen(Of(a)->vel) < kBlockedSpeedShare * a.params.speed;
            // Held back beside the arrived group, or jostling for the end itself with others.
            const bool blocked = NearArrived(a, kBlockedFactor) ||
                                 (left <= threshold + 2.0f * a.params.radius && NearArrived(a, kTouchFactor, true));
            a.blockedTime = slow && blocked ? a.blockedTime + dt : 0;
            if (left <= threshold || NearArrived(a, kTouchFactor) || a.blockedTime >= kBlockedSeconds) {
                a.arrived = true;
                a.blockedTime = 0;
                dtVcopy(a.arrivedAt, a.end);
            }
        } else if (left > threshold + a.params.radius && !NearArrived(a, kBlockedFactor)) {
            a.arrived = false;  // pushed away from the group: walk back
        }
    }
};

NavCrowd::NavCrowd(std::shared_ptr<const NavMeshData> mesh) : NavCrowd(std::move(mesh), Settings{}) {}

NavCrowd::NavCrowd(std::shared_ptr<const NavMeshData> mesh, const Settings& settings)
    : impl_(std::make_unique<Impl>()) {
    if (!mesh) throw std::invalid_argument("NavCrowd: no mesh given");
    if (settings.capacity < 1) throw std::invalid_argument("NavCrowd: capacity must be >= 1");
    if (!(settings.maxAgentRadius > 0)) throw std::invalid_argument("NavCrowd: maxAgentRadius must be > 0");
    if (settings.pathsPerUpdate < 1) throw std::invalid_argument("NavCrowd: pathsPerUpdate must be >= 1");
    impl_->meshPtr = std::move(mesh);
    impl_->mesh = &impl_->meshPtr->impl();
    impl_->settings = settings;
    impl_->route.reserve(NavMeshData::Impl::kMaxPathPolygons);  // the longest route a search gives
    impl_->Rebuild(settings.capacity, settings.maxAgentRadius);
}

NavCrowd::~NavCrowd() = default;

const NavMeshData& NavCrowd::mesh() const { return *impl_->meshPtr; }
const std::shared_ptr<const NavMeshData>& NavCrowd::meshPtr() const { return impl_->meshPtr; }
int NavCrowd::agentCount() const { return impl_->alive; }

NavAgentId NavCrowd::AddAgent(const Vector3& position, const NavAgentParams& params) {
    Impl& m = *impl_;
    if (!Finite(position))
        throw std::invalid_argument("NavCrowd::AddAgent: position " + Str(position) + " is not finite");
    CheckParams(params, "NavCrowd::AddAgent");
    if (m.alive >= m.capacity || params.radius > m.maxRadius)
        m.Rebuild(m.alive >= m.capacity ? m.capacity * 2 : m.capacity, std::max(m.maxRadius, params.radius));

    const std::uint32_t slot = m.agents.Acquire();
    Agent& a = m.agents[slot];
    a.params = params;
    a.parked = position;
    a.destination = position;

    float nearest[3];
    const dtPolyRef ref = m.mesh->Nearest(&position.x, m.mesh->extents, m.filter, nearest);
    const dtCrowdAgentParams dp = Impl::Params(params, 0);
    a.index = m.crowd->addAgent(ref ? nearest : &position.x, &dp);
    a.appliedSpeed = 0;
    dtCrowdAgent* ag = m.Of(a);
    if (ref) {
        // Place exactly on the point found here, whatever the crowd's own smaller search picked.
        ag->corridor.reset(ref, nearest);
        dtVcopy(ag->npos, nearest);
        ag->state = DT_CROWDAGENT_STATE_WALKING;
    } else {
        ag->corridor.reset(0, &position.x);
        dtVcopy(ag->npos, &position.x);
        ag->state = DT_CROWDAGENT_STATE_INVALID;
    }
    const float zero[3] = {0, 0, 0};
    m.crowd->requestMoveVelocity(a.index, zero);
    m.slotOfIndex[a.index] = static_cast<int>(slot);
    ++m.alive;
    return m.agents.HandleOf(slot);
}

NavAgentId NavCrowd::AddObstacle(const Vector3& position, float radius, float height) {
    NavAgentParams p;
    p.radius = radius;
    p.height = height;
    p.speed = 0;
    p.acceleration = 0;
    const NavAgentId id = AddAgent(position, p);
    impl_->agents[id.index].obstacle = true;
    return id;
}

void NavCrowd::MoveObstacle(NavAgentId id, const Vector3& position, const Vector3& velocity, float radius) {
    Impl& m = *impl_;
    Agent& a = m.Get(id, "NavCrowd::MoveObstacle");
    if (!a.obstacle) throw std::invalid_argument("NavCrowd::MoveObstacle: agent " + std::to_string(id.index) + " is no obstacle");
    if (!Finite(position) || !Finite(velocity))
        throw std::invalid_argument("NavCrowd::MoveObstacle: position " + Str(position) + " or velocity " +
                                    Str(velocity) + " is not finite");
    if (radius != a.params.radius) {
        NavAgentParams p = a.params;
        p.radius = radius;
        SetParams(id, p);
    }
    dtCrowdAgent* ag = m.Of(a);
    if (!m.OnMesh(a) || dtVdist(ag->npos, &position.x) > 1.0f) {
        Warp(id, position);  // placed anew, or back on the mesh
    } else {
        ag->corridor.movePosition(&position.x, m.mesh->query, &m.filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
    // Its neighbours avoid it as they avoid a walking agent: where it goes matters, not only where it is.
    if (m.OnMesh(a)) dtVset(ag->vel, velocity.x, 0, velocity.z);
}

bool NavCrowd::isObstacle(NavAgentId id) const { return impl_->Get(id, "NavCrowd::isObstacle").obstacle; }

void NavCrowd::RemoveAgent(NavAgentId id) {
    Impl& m = *impl_;
    Agent& a = m.Get(id, "NavCrowd::RemoveAgent");
    m.crowd->removeAgent(a.index);
    m.slotOfIndex[a.index] = -1;
    a.index = -1;
    a.obstacle = false;
    m.agents.Release(id.index);
    --m.alive;
}

bool NavCrowd::IsValid(NavAgentId id) const {
    return impl_->agents.Live(id);
}

const NavAgentParams& NavCrowd::params(NavAgentId id) const { return impl_->Get(id, "NavCrowd::params").params; }

void NavCrowd::SetParams(NavAgentId id, const NavAgentParams& params) {
    Impl& m = *impl_;
    m.Get(id, "NavCrowd::SetParams");
    CheckParams(params, "NavCrowd::SetParams");
    // Room for more than this radius: an obstacle growing step by step (a leader scaled up over two
    // seconds) rebuilds the crowd a few times, not on every step.
    if (params.radius > m.maxRadius) m.Rebuild(m.capacity, std::max(params.radius, 1.5f * m.maxRadius));
    Agent& a = m.agents[id.index];
    a.params = params;
    a.appliedSpeed = m.SpeedCap(a);
    const dtCrowdAgentParams dp = Impl::Params(params, a.appliedSpeed);
    m.crowd->updateAgentParameters(a.index, &dp);
}

bool NavCrowd::SetDestination(NavAgentId id, const Vector3& destination) {
    Impl& m = *impl_;
    Agent& a = m.Get(id, "NavCrowd::SetDestination");
    if (!Finite(destination))
        throw std::invalid_argument("NavCrowd::SetDestination: destination " + Str(destination) + " is not finite");
    if (!m.OnMesh(a)) return false;
    const float ext[3] = {kDestinationReach, kDestinationHeights * a.params.height, kDestinationReach};
    float nearest[3];
    const dtPolyRef ref = m.mesh->NearestEnd(&destination.x, ext, m.filter, nearest);
    if (!ref) return false;
    a.destination = destination;
    a.endRef = ref;
    dtVcopy(a.end, nearest);
    m.KeepArrival(a, nearest);
    m.Enqueue(a, id.index);
    return true;
}

bool NavCrowd::SetPath(NavAgentId id, const NavMeshPath& path) {
    Impl& m = *impl_;
    Agent& a = m.Get(id, "NavCrowd::SetPath");
    // (Corners not yet straightened are there to be had; straightened ones may have come out empty.)
    if (path.status_ == NavMeshPathStatus::PathInvalid || path.polygons_.empty() ||
        (path.corners_.empty() && path.pending_.expired()))
        return false;
    if (path.meshSerial_ != m.mesh->serial) return false;
    if (!m.OnMesh(a)) return false;
    const Vector3 endV = path.end_;
    const float* end = &endV.x;
    m.KeepArrival(a, end);
    a.destination = endV;
    const dtPolyRef first = m.Of(a)->corridor.getFirstPoly();
    const auto& polys = path.polygons_;
    const auto at = std::find(polys.begin(), polys.end(), first);
    if (at == polys.end()) {
        // Computed from somewhere else: search from here to the same end.
        a.endRef = polys.back();
        dtVcopy(a.end, end);
        m.Enqueue(a, id.index);
        return true;
    }
    m.Install(a, &*at, static_cast<int>(polys.end() - at), end, path.status_);
    return true;
}

void NavCrowd::ResetPath(NavAgentId id) {
    Impl& m = *impl_;
    Agent& a = m.Get(id, "NavCrowd::ResetPath");
    m.Idle(a);
}

bool NavCrowd::Warp(NavAgentId id, const Vector3& position) {
    Impl& m = *impl_;
    Agent& a = m.Get(id, "NavCrowd::Warp");
    if (!Finite(position)) throw std::invalid_argument("NavCrowd::Warp: position " + Str(position) + " is not finite");
    float nearest[3];
    const dtPolyRef ref = m.mesh->Nearest(&position.x, m.mesh->extents, m.filter, nearest);
    if (!ref) return false;
    dtCrowdAgent* ag = m.Of(a);
    ag->state = DT_CROWDAGENT_STATE_WALKING;
    ag->corridor.reset(ref, nearest);
    ag->boundary.reset();
    dtVcopy(ag->npos, nearest);
    dtVset(ag->vel, 0, 0, 0);
    dtVset(ag->dvel, 0, 0, 0);
    dtVset(ag->nvel, 0, 0, 0);
    ag->desiredSpeed = 0;
    ag->ncorners = 0;
    ag->nneis = 0;
    ag->topologyOptTime = 0;
    ag->targetReplanTime = 0;
    m.Idle(a);
    a.parked = V(nearest);
    return true;
}

bool NavCrowd::Follow(NavAgentId id, const Vector3& position, const Vector3& velocity, float reach) {
    Impl& m = *impl_;
    Agent& a = m.Get(id, "NavCrowd::Follow");
    if (!Finite(position) || !Finite(velocity))
        throw std::invalid_argument("NavCrowd::Follow: position " + Str(position) + " or velocity " + Str(velocity) +
                                    " is not finite");
    if (!m.OnMesh(a)) return false;
    dtCrowdAgent* ag = m.Of(a);
    const float d = dtVdist(ag->npos, &position.x);
    if (d > reach) return false;
    // Along the surface, as the crowd moves its own agents: walls and edges hold the agent on the mesh.
    // A body that went just where its agent went (nothing touched it) leaves the agent where it is.
    if (d > kFollowTolerance) {
        ag->corridor.movePosition(&position.x, m.mesh->query, &m.filter);
        dtVcopy(ag->npos, ag->corridor.getPos());
    }
    dtVset(ag->vel, velocity.x, 0, velocity.z);
    return true;
}

void NavCrowd::SetStopped(NavAgentId id, bool stopped) { impl_->Get(id, "NavCrowd::SetStopped").stopped = stopped; }

void NavCrowd::Update(float dt) {
    Impl& m = *impl_;
    if (!std::isfinite(dt) || dt < 0)
        throw std::invalid_argument("NavCrowd::Update: dt " + std::to_string(dt) + " must be finite and >= 0");
    if (dt == 0) return;

    for (int budget = m.settings.pathsPerUpdate; budget > 0 && m.queueHead < m.queue.size();) {
        Agent* queued = m.agents.Find(m.queue[m.queueHead++]);
        if (!queued) continue;
        Agent& a = *queued;
        a.queued = false;
        if (!a.pending) continue;
        m.Search(a);
        --budget;
    }
    m.queue.erase(m.queue.begin(), m.queue.begin() + static_cast<std::ptrdiff_t>(m.queueHead));
    m.queueHead = 0;

    for (std::uint32_t slot = 0; slot < m.agents.size(); ++slot) {
        Agent& a = m.agents[slot];
        if (!a.alive || !m.OnMesh(a)) continue;
        const float cap = m.SpeedCap(a);
        if (cap != a.appliedSpeed) {
            const dtCrowdAgentParams dp = Impl::Params(a.params, cap);
            m.crowd->updateAgentParameters(a.index, &dp);
            a.appliedSpeed = cap;
        }
    }

    m.crowd->update(dt, nullptr);
    m.ResolveOverlaps();

    for (std::uint32_t slot = 0; slot < m.agents.size(); ++slot) {
        Agent& a = m.agents[slot];
        if (!a.alive) continue;
        const dtCrowdAgent* ag = m.Of(a);
        // The crowd re-plans on its own when a corridor breaks or a long route runs out; follow what it did.
        if (a.hasPath && ag->targetState == DT_CROWDAGENT_TARGET_FAILED) {
            m.Idle(a);
            continue;
        }
        if (a.hasPath && ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
            dtVcopy(a.end, ag->targetPos);
            a.endRef = ag->targetRef;
        }
        m.UpdateArrival(a, dt);
    }
}

Vector3 NavCrowd::position(NavAgentId id) const {
    const Agent& a = impl_->Get(id, "NavCrowd::position");
    return impl_->OnMesh(a) ? V(impl_->Of(a)->npos) : a.parked;
}

Vector3 NavCrowd::velocity(NavAgentId id) const {
    const Agent& a = impl_->Get(id, "NavCrowd::velocity");
    return impl_->OnMesh(a) ? V(impl_->Of(a)->vel) : Vector3::zero();
}

Vector3 NavCrowd::destination(NavAgentId id) const { return impl_->Get(id, "NavCrowd::destination").destination; }

Vector3 NavCrowd::steeringTarget(NavAgentId id) const {
    const Agent& a = impl_->Get(id, "NavCrowd::steeringTarget");
    if (!a.hasPath) return position(id);
    const dtCrowdAgent* ag = impl_->Of(a);
    return ag->ncorners > 0 ? V(ag->cornerVerts) : V(a.end);
}

float NavCrowd::remainingDistance(NavAgentId id) const {
    const Agent& a = impl_->Get(id, "NavCrowd::remainingDistance");
    if (pathPending(id)) return std::numeric_limits<float>::infinity();
    return impl_->Remaining(a);
}

bool NavCrowd::isStopped(NavAgentId id) const { return impl_->Get(id, "NavCrowd::isStopped").stopped; }

bool NavCrowd::pathPending(NavAgentId id) const {
    const Agent& a = impl_->Get(id, "NavCrowd::pathPending");
    if (a.pending) return true;
    if (!a.hasPath) return false;
    const unsigned char s = impl_->Of(a)->targetState;
    return s == DT_CROWDAGENT_TARGET_REQUESTING || s == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           s == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

bool NavCrowd::hasPath(NavAgentId id) const { return impl_->Get(id, "NavCrowd::hasPath").hasPath; }

bool NavCrowd::isOnNavMesh(NavAgentId id) const { return impl_->OnMesh(impl_->Get(id, "NavCrowd::isOnNavMesh")); }

bool NavCrowd::hasArrived(NavAgentId id) const { return impl_->Get(id, "NavCrowd::hasArrived").arrived; }

NavMeshPathStatus NavCrowd::pathStatus(NavAgentId id) const { return impl_->Get(id, "NavCrowd::pathStatus").status; }

}  // namespace platform
