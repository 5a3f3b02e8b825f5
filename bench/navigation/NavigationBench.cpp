// Navigation costs on the town map (120x120, 40 walls): bake, path queries and a 300-agent crowd
// re-planning every physics step. The path and crowd cases each run beside raw Detour doing the
// same queries on the same mesh; the summary at the end prints the ratios.
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMeshBaker.h"
#include "platform/navigation/detail/NavMeshDataImpl.h"
#include "tests/platform/navigation/NavTestMaps.h"

using namespace platform;

namespace {

// Measures the navigation layer against the same work written directly on Detour. The path and
// crowd cases read one mesh, baked once on first use and kept for the process, and draw their
// endpoints from fixed seeds, so both sides of a pair get equal input. Setup stays outside the
// timed loops. SummaryReporter stores times by benchmark name while the runs are reported, and
// main prints the ratios from them, so Ratio has to come after the run.
constexpr int kAgents = 300;
constexpr float kStep = 0.02f;

const NavMeshGeometry& Town() {
    static const NavMeshGeometry g = navtest::TownMap();
    return g;
}

// The first caller pays for the bake, so callers fetch the mesh before their timed loop starts.
std::shared_ptr<NavMeshData> TownMesh() {
    static auto mesh = NavMeshBaker::Bake(Town(), {});
    return mesh;
}

// Points on the town's ground from a fixed sequence.
std::vector<Vector3> TownPoints(int count, std::uint32_t seed) {
    auto mesh = TownMesh();
    std::vector<Vector3> points;
    std::uint32_t s = seed;
    // Unsigned overflow wraps, which keeps the sequence repeatable. The shift drops the weak low
    // bits and leaves 24, which a float holds exactly: a shifted value of 2^23 gives 2 + 116 * 0.5
    // = 60. Results run from 2 to about 118, inside the 120-unit map.
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return 2.0f + 116.0f * static_cast<float>(s >> 8) / static_cast<float>(1u << 24);
    };
    while (static_cast<int>(points.size()) < count) {
        NavMeshHit hit;
        // Braces evaluate left to right, so x is always drawn before z; a plain function call
        // would leave that order to the compiler.
        const Vector3 p{next(), 0, next()};
        // Rejected samples are simply redrawn, so the result has exactly count points. The snapped
        // position is kept, not p, and hits at a height of 0.5 or more are dropped.
        if (mesh->SamplePosition(p, hit, 0.5f) && hit.position.y < 0.5f) points.push_back(hit.position);
    }
    return points;
}

// ---- bake ----------------------------------------------------------------------------------------

void BM_BakeTown(benchmark::State& state) {
    NavMeshBakeOptions options;
    options.threads = static_cast<int>(state.range(0));
    NavMeshBakeReport report;
    for (auto _ : state) benchmark::DoNotOptimize(NavMeshBaker::Bake(Town(), {}, options, &report));
    state.counters["tiles"] = report.tiles;
    state.counters["polygons"] = report.polygons;
}
// Real time is used because the default processor time covers the main thread alone and would miss
// work done on bake threads.
BENCHMARK(BM_BakeTown)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadTownFromCache(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "horde-navbench-cache";
    std::filesystem::remove_all(dir);
    NavMeshBakeOptions options;
    options.cacheDir = dir;
    NavMeshBaker::Bake(Town(), {}, options);  // fills the cache
    NavMeshBakeReport report;
    for (auto _ : state) benchmark::DoNotOptimize(NavMeshBaker::Bake(Town(), {}, options, &report));
    // A cache miss would mean that a bake was timed instead of a load. The report is overwritten
    // on each pass, so this checks the last one.
    if (!report.fromCache) state.SkipWithError("the cache was not used");
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(report.cacheFile));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadTownFromCache)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- single paths ----------------------------------------------------------------------------------

struct PathPairs {
    // Different seeds keep the two lists apart; entry i of one is paired with entry i of the
    // other.
    std::vector<Vector3> from = TownPoints(512, 7), to = TownPoints(512, 99);
};
const PathPairs& Pairs() {
    static const PathPairs p;
    return p;
}

void BM_Path_Engine(benchmark::State& state) {
    auto mesh = TownMesh();
    const PathPairs& pairs = Pairs();
    NavMeshPath path;
    size_t i = 0, corners = 0;
    for (auto _ : state) {
        mesh->CalculatePath(pairs.from[i], pairs.to[i], kNavMeshAllAreas, path);
        corners += path.corners().size();
        // Wraps from 511 back to 0, so the reported time is an average over the pairs, not the
        // cost of one route.
        i = (i + 1) % pairs.from.size();
    }
    benchmark::DoNotOptimize(corners);
}
BENCHMARK(BM_Path_Engine)->Unit(benchmark::kMicrosecond);

void BM_Path_RawDetour(benchmark::State& state) {
    auto mesh = TownMesh();
    const NavMeshData::Impl& impl = mesh->impl();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    // The node limit, like the search extents and polygon limit below, comes from the engine's own
    // constants so that both searches work within equal bounds.
    query->init(impl.mesh, NavMeshData::Impl::kSearchNodes);
    dtQueryFilter filter;
    const PathPairs& pairs = Pairs();
    constexpr int kMax = NavMeshData::Impl::kMaxPathPolygons;
    std::vector<dtPolyRef> polys(kMax);
    std::vector<float> straight((kMax + 2) * 3);
    std::vector<unsigned char> flags(kMax + 2);
    size_t i = 0, corners = 0;
    for (auto _ : state) {
        float s[3], e[3];
        dtPolyRef sr = 0, er = 0;
        // Passing the address of x needs Vector3 to hold x, y and z as three consecutive floats.
        query->findNearestPoly(&pairs.from[i].x, impl.extents, &filter, &sr, s);
        query->findNearestPoly(&pairs.to[i].x, impl.extents, &filter, &er, e);
        int n = 0, nc = 0;
        query->findPath(sr, er, s, e, &filter, polys.data(), &n, kMax);
        // When the goal cannot be reached, findPath returns a route to the nearest polygon it
        // found. The end point is then moved onto that last polygon, so the straight path ends
        // inside the route.
        if (n > 0 && polys[n - 1] != er) query->closestPointOnPoly(polys[n - 1], e, e, nullptr);
        query->findStraightPath(s, e, polys.data(), n, straight.data(), flags.data(), nullptr, &nc, kMax + 2, 0);
        corners += static_cast<size_t>(nc);
        i = (i + 1) % pairs.from.size();
    }
    benchmark::DoNotOptimize(corners);
    dtFreeNavMeshQuery(query);
}
BENCHMARK(BM_Path_RawDetour)->Unit(benchmark::kMicrosecond);

// ---- a crowd re-planning every step ---------------------------------------------------------------
// Each agent walks between its own two points, turning back within a unit of the current one, and
// computes a full path to it every step.

struct Trips {
    std::vector<Vector3> a = TownPoints(kAgents, 1234), b = TownPoints(kAgents, 4321);
    std::vector<bool> towardB = std::vector<bool>(kAgents, true);
    const Vector3& Target(int i) const { return towardB[i] ? b[i] : a[i]; }
    // Flips at most once per call, and Target reads the flag, so call this before asking for the
    // target. An agent 0.8 from b while heading there is sent back to a.
    void Turn(int i, const Vector3& at) {
        if (Vector3::Distance(at, Target(i)) < 1.0f) towardB[i] = !towardB[i];
    }
};

void BM_Crowd300_Engine(benchmark::State& state) {
    NavCrowd::Settings settings;
    settings.capacity = kAgents;
    NavCrowd crowd(TownMesh(), settings);
    Trips trips;
    std::vector<NavAgentId> agents;
    for (int i = 0; i < kAgents; ++i) agents.push_back(crowd.AddAgent(trips.a[i]));
    NavMeshPath path;
    const NavMeshData& mesh = crowd.mesh();
    for (auto _ : state) {
        for (int i = 0; i < kAgents; ++i) {
            const Vector3 at = crowd.position(agents[i]);
            trips.Turn(i, at);
            // If no path is found, SetPath is not called for this agent in this step.
            if (mesh.CalculatePath(at, trips.Target(i), kNavMeshAllAreas, path)) crowd.SetPath(agents[i], path);
        }
        crowd.Update(kStep);
    }
}
BENCHMARK(BM_Crowd300_Engine)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Crowd300_RawDetour(benchmark::State& state) {
    auto meshPtr = TownMesh();
    const NavMeshData::Impl& impl = meshPtr->impl();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    query->init(impl.mesh, NavMeshData::Impl::kSearchNodes);
    dtQueryFilter filter;
    dtCrowd* crowd = dtAllocCrowd();
    crowd->init(kAgents, 0.6f, impl.mesh);
    // Slot 0 is the one the agents use, since the memset below leaves their obstacleAvoidanceType
    // at 0.
    dtObstacleAvoidanceParams oa = *crowd->getObstacleAvoidanceParams(0);
    oa.velBias = 0.5f;
    oa.adaptiveDivs = 7;
    oa.adaptiveRings = 2;
    oa.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(0, &oa);
    dtCrowdAgentParams p;
    std::memset(&p, 0, sizeof p);
    p.radius = 0.35f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = p.radius * 6.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.updateFlags =
        DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    Trips trips;
    std::vector<int> agents;
    for (int i = 0; i < kAgents; ++i) agents.push_back(crowd->addAgent(&trips.a[i].x, &p));
    constexpr int kMax = NavMeshData::Impl::kMaxPathPolygons;
    std::vector<dtPolyRef> polys(kMax);
    std::vector<float> straight((kMax + 2) * 3);
    std::vector<unsigned char> flags(kMax + 2);
    for (auto _ : state) {
        for (int i = 0; i < kAgents; ++i) {
            dtCrowdAgent* ag = crowd->getEditableAgent(agents[i]);
            trips.Turn(i, {ag->npos[0], ag->npos[1], ag->npos[2]});
            float s[3], e[3];
            dtPolyRef sr = 0, er = 0;
            query->findNearestPoly(ag->npos, impl.extents, &filter, &sr, s);
            query->findNearestPoly(&trips.Target(i).x, impl.extents, &filter, &er, e);
            int n = 0, nc = 0;
            // An agent skipped here keeps its earlier corridor and target. The n == 0 test also
            // guards the polys[n - 1] reads that follow.
            if (!sr || !er || dtStatusFailed(query->findPath(sr, er, s, e, &filter, polys.data(), &n, kMax)) || n == 0)
                continue;
            if (polys[n - 1] != er) query->closestPointOnPoly(polys[n - 1], e, e, nullptr);
            // The crowd steers by corners it derives from the corridor, so these are not passed
            // on; the call keeps the cost of a full path in the measurement.
            query->findStraightPath(s, e, polys.data(), n, straight.data(), flags.data(), nullptr, &nc, kMax + 2, 0);
            // Hand the route to the agent's corridor, as a path set from outside the crowd.
            const dtPolyRef first = ag->corridor.getFirstPoly();
            // The corridor has to start at the polygon the crowd has the agent on, which may
            // differ from the one findNearestPoly chose. For a route 12, 15, 20 and an agent on
            // 15, k is 1 and two polygons are handed over. If its polygon is not on the route, the
            // old corridor stays.
            int k = 0;
            while (k < n && polys[k] != first) ++k;
            if (k == n) continue;
            // dtCrowd gives each corridor room for 256 polygons and setCorridor requires fewer,
            // hence 255. As k < n here, at least one polygon is passed.
            ag->corridor.setCorridor(e, polys.data() + k, std::min(n - k, 255));
            ag->targetRef = polys[n - 1];
            dtVcopy(ag->targetPos, e);
            // Marks the route as already in place, so update follows the corridor instead of
            // queueing a path request of its own.
            ag->targetState = DT_CROWDAGENT_TARGET_VALID;
            ag->targetReplan = false;
            ag->targetReplanTime = 0;
            // The walls around the agent stay as they are: the crowd refreshes them once the agent has
            // moved on, as the engine's crowd does for a path set from outside (timing both alike).
        }
        crowd->update(kStep, nullptr);
    }
    dtFreeCrowd(crowd);
    dtFreeNavMeshQuery(query);
}
BENCHMARK(BM_Crowd300_RawDetour)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Remembers each benchmark's time per iteration so the summary can compare engine and raw runs: the
// single run's, or with repetitions the median of them (not whichever repetition or aggregate, such
// as the standard deviation, happened to be reported last).
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            // The function name leaves out arguments and suffixes such as the minimum time, so it
            // matches the plain names main asks for. Variants of one benchmark, such as the two
            // thread counts of BM_BakeTown, share a key and the later one stays.
            const std::string& name = r.run_name.function_name;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const bool single = r.run_type == Run::RT_Iteration && r.repetitions <= 1;
            if (median || single) times[name] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Prints nothing when either time is absent, as after a filtered or failed run. A ratio of 1.2
    // means the engine took 20% longer.
    void Ratio(const char* what, const std::string& engine, const std::string& raw) const {
        auto e = times.find(engine), r = times.find(raw);
        if (e == times.end() || r == times.end()) return;
        std::printf("%-28s engine %10.3f  raw Detour %10.3f  ratio %.3f\n", what, e->second, r->second,
                    e->second / r->second);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has already removed the flags it knows, so whatever remains is a mistyped or
    // unknown argument.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    // The stored times are in each benchmark's own unit, so these labels must change together with
    // the Unit calls, and both sides of a pair must use the same one.
    reporter.Ratio("path (us per path)", "BM_Path_Engine", "BM_Path_RawDetour");
    reporter.Ratio("300 agents (ms per step)", "BM_Crowd300_Engine", "BM_Crowd300_RawDetour");
    benchmark::Shutdown();
    return 0;
}
