// Agents of a crowd: movement requests, arrival, avoidance, warps and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMeshBaker.h"
#include "tests/platform/navigation/NavTestMaps.h"

using namespace platform;

namespace {

// At this step one simulated second takes about fifty updates, so a 15 second limit allows roughly
// 750. The time is simulated, so a slow machine does not change the outcome.
constexpr float kStep = 0.02f;

// The bake runs once, on the first call. Later calls rebuild the small geometry but get the same
// mesh back, so crowds in different tests share it and must not depend on changing it. The ground
// reaches from -20 to 20 in x and z.
std::shared_ptr<NavMeshData> OpenGround() {
    NavMeshGeometry g;
    g.AddGround(-20, -20, 20, 20);
    static auto mesh = NavMeshBaker::Bake(g, {});
    return mesh;
}

// A mesh object separate from that of OpenGround, which matters to the test that offers a crowd a
// path computed on a different mesh.
std::shared_ptr<NavMeshData> WallMesh() {
    static auto mesh = NavMeshBaker::Bake(navtest::WallMap(), {});
    return mesh;
}

// Steps until `done` holds or `seconds` have passed; returns whether it held.
bool RunUntil(NavCrowd& crowd, float seconds, const std::function<bool()>& done) {
    // The condition is tested only after an update, so one that already holds still costs one
    // step, and a limit of zero returns false without stepping.
    for (float t = 0; t < seconds; t += kStep) {
        crowd.Update(kStep);
        if (done()) return true;
    }
    // Callers that just want time to pass give a condition that is never true and ignore this
    // result.
    return false;
}

// Height is left out, so a destination given at y = 0 compares well with a position on the baked
// surface, which may lie slightly off it.
float Flat(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace

TEST(NavCrowd, AgentWalksAroundTheWallToItsDestination) {
    NavCrowd crowd(WallMesh());
    const NavAgentId a = crowd.AddAgent({0, 0, -5});
    ASSERT_TRUE(crowd.isOnNavMesh(a));
    ASSERT_TRUE(crowd.SetDestination(a, {0, 0, 5}));
    // SetDestination only files the request; the path is found in the next Update. Until then the
    // remaining distance is infinite, so code that waits for a small distance cannot take a
    // pending request for an arrival.
    EXPECT_TRUE(crowd.pathPending(a));
    EXPECT_TRUE(std::isinf(crowd.remainingDistance(a)));
    crowd.Update(kStep);
    EXPECT_FALSE(crowd.pathPending(a));
    EXPECT_TRUE(crowd.hasPath(a));
    EXPECT_EQ(crowd.pathStatus(a), NavMeshPathStatus::PathComplete);
    // The straight line is 10 long but crosses the wall. Going by way of x = 6 at z = 0 takes at
    // least two legs of hypot(6, 5) = 7.8, about 15.6 together, so more than 15 shows that the
    // detour was counted.
    EXPECT_GT(crowd.remainingDistance(a), 15.0f);
    // The first corner is at one end of the wall.
    EXPECT_GT(std::fabs(crowd.steeringTarget(a).x), 6.0f);

    const bool arrived = RunUntil(crowd, 15, [&] {
        const Vector3 p = crowd.position(a);
        // The condition runs after each step, so this checks the whole walk and not just its end.
        // It is an EXPECT because a gtest ASSERT returns without a value, which does not compile
        // in a lambda that returns bool.
        EXPECT_FALSE(std::fabs(p.x) < 6 && std::fabs(p.z) < 0.5f) << "inside the wall at " << p.x << ", " << p.z;
        return crowd.hasArrived(a);
    });
    ASSERT_TRUE(arrived);
    EXPECT_LT(Flat(crowd.position(a), {0, 0, 5}), 0.1f);
    EXPECT_TRUE(crowd.hasPath(a));  // arrival keeps the path, as a navigation agent does
    EXPECT_LT(crowd.remainingDistance(a), 0.1f);
}

TEST(NavCrowd, SetPathFollowsAComputedPathAtOnce) {
    NavCrowd crowd(WallMesh());
    const NavAgentId a = crowd.AddAgent({-3, 0, -5});
    NavMeshPath path;
    // The path starts where the crowd holds the agent rather than at the literal spawn point, so
    // the two agree even if adding the agent shifted it onto the mesh.
    ASSERT_TRUE(crowd.mesh().CalculatePath(crowd.position(a), {3, 0, 5}, kNavMeshAllAreas, path));
    ASSERT_TRUE(crowd.SetPath(a, path));
    // Unlike SetDestination, nothing is left to compute, so the path is in force before any
    // Update.
    EXPECT_FALSE(crowd.pathPending(a));
    EXPECT_TRUE(crowd.hasPath(a));
    // The destination comes from the last corner of the path, since the crowd never sees the point
    // that was asked for.
    EXPECT_EQ(crowd.destination(a), path.corners().back());
    crowd.Update(kStep);
    // Corner 0 is the start of the path, so the first point to steer for is corner 1.
    EXPECT_EQ(crowd.steeringTarget(a), path.corners()[1]);
    EXPECT_GT(crowd.velocity(a).Magnitude(), 0.0f);
    ASSERT_TRUE(RunUntil(crowd, 15, [&] { return crowd.hasArrived(a); }));
    EXPECT_LT(Flat(crowd.position(a), {3, 0, 5}), 0.1f);

    // Invalid paths and paths of another mesh are refused.
    NavMeshPath invalid;
    EXPECT_FALSE(crowd.SetPath(a, invalid));
    NavMeshPath foreign;
    // This path is computed successfully, which leaves its mesh as the reason for the refusal
    // below. Both refusals are a false result, not an exception.
    ASSERT_TRUE(OpenGround()->CalculatePath({0, 0, 0}, {3, 0, 3}, kNavMeshAllAreas, foreign));
    EXPECT_FALSE(crowd.SetPath(a, foreign));
}

TEST(NavCrowd, PartialPathLeadsToTheClosestReachablePoint) {
    auto mesh = NavMeshBaker::Bake(navtest::IslandMap(), {});
    NavCrowd crowd(mesh);
    const NavAgentId a = crowd.AddAgent({0, 0, 0});
    // The request is accepted although the point cannot be reached. Only pathStatus tells the
    // caller that the path stops short, and the agent still counts as arrived at its end.
    ASSERT_TRUE(crowd.SetDestination(a, {25, 0, 2}));
    ASSERT_TRUE(RunUntil(crowd, 10, [&] { return crowd.hasArrived(a); }));
    EXPECT_EQ(crowd.pathStatus(a), NavMeshPathStatus::PathPartial);
    EXPECT_NEAR(crowd.position(a).x, 9.55f, 0.15f);
    EXPECT_NEAR(crowd.position(a).z, 2, 0.15f);
}

TEST(NavCrowd, FiftyAgentsSentToOnePointSettleSpreadAroundIt) {
    NavCrowd crowd(OpenGround());
    std::vector<NavAgentId> agents;
    // Five rows of ten, from (-6, -14) for i = 0 to (4.8, -9.2) for i = 49. The spacing of 1.2 is
    // more than two default radii (0.7), so no two agents overlap at the start.
    for (int i = 0; i < 50; ++i)
        agents.push_back(crowd.AddAgent({-6.0f + 1.2f * (i % 10), 0, -14.0f + 1.2f * (i / 10)}));
    const Vector3 target{0, 0, 8};
    for (NavAgentId a : agents) ASSERT_TRUE(crowd.SetDestination(a, target));
    // Arrival and near rest must hold for the whole group after the same step. Arrival alone is
    // not enough, because an agent may count as arrived while it is still moving.
    const bool settled = RunUntil(crowd, 30, [&] {
        for (NavAgentId a : agents)
            if (!crowd.hasArrived(a) || crowd.velocity(a).Magnitude() > 0.05f) return false;
        return true;
    });
    ASSERT_TRUE(settled);
    const float radius = NavAgentParams{}.radius;
    float nearest = 1e9f, farthest = 0;
    for (size_t i = 0; i < agents.size(); ++i) {
        const Vector3 p = crowd.position(agents[i]);
        farthest = std::max(farthest, Flat(p, target));
        // Starting at i + 1 compares each pair once and keeps an agent from being measured against
        // itself, which would give a nearest distance of 0.
        for (size_t j = i + 1; j < agents.size(); ++j) nearest = std::min(nearest, Flat(p, crowd.position(agents[j])));
    }
    // Agents do not overlap: the closest two stand about two radii apart.
    EXPECT_GE(nearest, 1.8f * radius) << "two agents stacked";
    // Fifty discs of radius 0.35 packed around the point fill a disc of about 2.6; allow loose packing.
    EXPECT_LT(farthest, 4.5f) << "the horde did not gather at its target";
    // The group stays put once settled.
    std::vector<Vector3> before;
    for (NavAgentId a : agents) before.push_back(crowd.position(a));
    // A hundred more steps are two simulated seconds, long enough for a slow drift or a lasting
    // push between neighbours to show.
    for (int i = 0; i < 100; ++i) crowd.Update(kStep);
    for (size_t i = 0; i < agents.size(); ++i) EXPECT_LT(Flat(before[i], crowd.position(agents[i])), 0.05f);
}

// Twenty agents sent to points round an obstacle (the player's figure), some inside it, gather round
// it: none stands inside it, it is never moved, and they come to rest instead of pressing on it.
TEST(NavCrowd, AgentsBoundForAnObstacleGatherRoundItWithoutMovingIt) {
    NavCrowd crowd(OpenGround());
    const Vector3 at{0, 0, 6};
    const float size = 0.45f;  // a figure grown to 1.5 times its size
    const NavAgentId obstacle = crowd.AddObstacle(at, size, 2.0f);
    EXPECT_TRUE(crowd.isObstacle(obstacle));
    std::vector<NavAgentId> agents;
    for (int i = 0; i < 20; ++i) {
        agents.push_back(crowd.AddAgent({-5.0f + 1.1f * (i % 10), 0, -10.0f + 1.2f * (i / 10)}));
        // The ends lie at distances 0 to 0.9 from the centre. Those up to 0.4 are inside the
        // obstacle, and an agent's own centre cannot come closer than 0.45 + 0.35 = 0.8 without
        // overlap, so most agents can never stand exactly on their end.
        const float a = 0.9f * static_cast<float>(i);
        ASSERT_TRUE(crowd.SetDestination(agents.back(), at + Vector3(std::cos(a), 0, std::sin(a)) * (0.1f * (i % 10))));
    }
    RunUntil(crowd, 15, [&] {
        // The obstacle is told its unchanged place again before each further step, as a caller
        // following a standing figure would do. Returning false makes the run last the full 15
        // seconds.
        crowd.MoveObstacle(obstacle, at, Vector3::zero(), size);
        return false;
    });
    EXPECT_LT(Flat(crowd.position(obstacle), at), 1e-3f) << "the obstacle was pushed";
    int arrived = 0;
    for (NavAgentId a : agents) {
        // The two radii add up to 0.8, and the factor of 0.95 lets an agent press in to 0.76.
        EXPECT_GE(Flat(crowd.position(a), at), 0.95f * (size + NavAgentParams{}.radius)) << "inside the obstacle";
        EXPECT_LT(crowd.velocity(a).Magnitude(), 0.5f) << "still pressing on";
        EXPECT_LT(Flat(crowd.position(a), at), 4.0f) << "did not gather";
        arrived += crowd.hasArrived(a);
    }
    // Agents bound for other ends than their neighbours' may keep jostling a little.
    EXPECT_GE(arrived, 15);
    // Agents and obstacles share one id type, so the call itself has to reject the id of a walking
    // agent.
    EXPECT_THROW(crowd.MoveObstacle(agents[0], at, Vector3::zero(), size), std::invalid_argument);
}

TEST(NavCrowd, StoppingDistanceIsRespectedWithAndWithoutAutoBraking) {
    struct Case {
        bool autoBraking;
        float minDistance, maxDistance;  // from the destination once at rest
    };
    // Without braking the agent runs at full speed into the stopping distance and then needs
    // speed^2 / (2 * acceleration) = 0.77 to stop.
    const Case cases[] = {{true, 1.9f, 2.1f}, {false, 0.9f, 1.6f}};
    // Braking should end the walk close to the stopping distance of 2. Without it the agent coasts
    // on and rests near 2 - 0.77 = 1.23, inside the second row's bounds. A new crowd for each row
    // keeps the runs apart.
    for (const Case& k : cases) {
        NavCrowd crowd(OpenGround());
        NavAgentParams p;
        p.stoppingDistance = 2.0f;
        p.autoBraking = k.autoBraking;
        const NavAgentId a = crowd.AddAgent({0, 0, -10}, p);
        ASSERT_TRUE(crowd.SetDestination(a, {0, 0, 10}));
        // Both conditions are needed, because without braking the agent is still at speed when it
        // enters the stopping distance, and the resting place is what gets measured.
        ASSERT_TRUE(RunUntil(crowd, 15, [&] { return crowd.hasArrived(a) && crowd.velocity(a).Magnitude() < 0.01f; }));
        const float d = Flat(crowd.position(a), {0, 0, 10});
        EXPECT_GE(d, k.minDistance) << "autoBraking " << k.autoBraking;
        EXPECT_LE(d, k.maxDistance) << "autoBraking " << k.autoBraking;
    }
}

TEST(NavCrowd, WarpMovesOntoTheMeshAndDropsThePath) {
    NavCrowd crowd(OpenGround());
    const NavAgentId a = crowd.AddAgent({0, 0, 0});
    ASSERT_TRUE(crowd.SetDestination(a, {10, 0, 0}));
    RunUntil(crowd, 0.5f, [] { return false; });
    // The agent must really be moving here, or the zero velocity checked after the warp would
    // prove nothing.
    ASSERT_GT(crowd.velocity(a).Magnitude(), 1.0f);

    ASSERT_TRUE(crowd.Warp(a, {-5, 0.4f, 5}));
    EXPECT_LT(Flat(crowd.position(a), {-5, 0, 5}), 1e-3f);
    EXPECT_NEAR(crowd.position(a).y, 0, 0.1f);  // on the mesh surface
    EXPECT_FALSE(crowd.hasPath(a));
    // No Update has run since the warp, so the call itself clears the velocity. The step that
    // follows shows that the old path is not taken up again.
    EXPECT_EQ(crowd.velocity(a), Vector3::zero());
    crowd.Update(kStep);
    EXPECT_LT(Flat(crowd.position(a), {-5, 0, 5}), 1e-3f);

    // Nowhere near the mesh: refused, nothing changes.
    EXPECT_FALSE(crowd.Warp(a, {100, 0, 100}));
    EXPECT_LT(Flat(crowd.position(a), {-5, 0, 5}), 1e-3f);

    // An agent added off the mesh stands where it was put until warped onto it.
    const NavAgentId off = crowd.AddAgent({60, 0, 0});
    EXPECT_FALSE(crowd.isOnNavMesh(off));
    EXPECT_FALSE(crowd.SetDestination(off, {0, 0, 0}));
    crowd.Update(kStep);
    EXPECT_EQ(crowd.position(off), Vector3(60, 0, 0));
    ASSERT_TRUE(crowd.Warp(off, {19.5f, 0, 0}));
    EXPECT_TRUE(crowd.isOnNavMesh(off));
    EXPECT_TRUE(crowd.SetDestination(off, {0, 0, 0}));
}

TEST(NavCrowd, StoppedAgentsBrakeAndResumeAndResetAgentsStayPut) {
    NavCrowd crowd(OpenGround());
    const NavAgentId a = crowd.AddAgent({0, 0, -15});
    ASSERT_TRUE(crowd.SetDestination(a, {0, 0, 15}));
    RunUntil(crowd, 1, [] { return false; });
    ASSERT_GT(crowd.velocity(a).Magnitude(), 3.0f);

    crowd.SetStopped(a, true);
    EXPECT_TRUE(crowd.isStopped(a));
    ASSERT_TRUE(RunUntil(crowd, 1, [&] { return crowd.velocity(a).Magnitude() < 0.01f; }));
    // Stopping keeps the path, so clearing the flag below is enough to set the agent walking again
    // without a new SetDestination.
    EXPECT_TRUE(crowd.hasPath(a));
    const Vector3 held = crowd.position(a);
    RunUntil(crowd, 0.5f, [] { return false; });
    EXPECT_LT(Flat(held, crowd.position(a)), 0.01f);

    crowd.SetStopped(a, false);
    RunUntil(crowd, 0.5f, [] { return false; });
    EXPECT_GT(crowd.position(a).z, held.z + 0.5f);

    crowd.ResetPath(a);
    EXPECT_FALSE(crowd.hasPath(a));
    // With no path the distance is 0, the same as on arrival, so a caller has to ask hasPath to
    // tell the two apart.
    EXPECT_EQ(crowd.remainingDistance(a), 0.0f);
    ASSERT_TRUE(RunUntil(crowd, 1, [&] { return crowd.velocity(a).Magnitude() < 0.01f; }));
    const Vector3 rest = crowd.position(a);
    RunUntil(crowd, 1, [] { return false; });
    EXPECT_LT(Flat(rest, crowd.position(a)), 0.01f);
}

TEST(NavCrowd, GrowingTheCrowdKeepsEveryAgentMoving) {
    NavCrowd::Settings settings;
    // The two agents added first fill this capacity, so the third forces the crowd to grow while
    // they are walking.
    settings.capacity = 2;
    NavCrowd crowd(OpenGround(), settings);
    std::vector<NavAgentId> agents;
    for (int i = 0; i < 2; ++i) {
        agents.push_back(crowd.AddAgent({-10.0f + 4 * i, 0, -10}));
        crowd.SetDestination(agents.back(), {-10.0f + 4 * i, 0, 10});
    }
    RunUntil(crowd, 1, [] { return false; });
    const Vector3 v0 = crowd.velocity(agents[0]);
    // Past the capacity, and larger than the largest radius so far.
    NavAgentParams big;
    big.radius = 1.0f;
    for (int i = 2; i < 7; ++i)
        agents.push_back(crowd.AddAgent({-10.0f + 4 * i, 0, -10}, i == 6 ? big : NavAgentParams{}));
    EXPECT_EQ(crowd.agentCount(), 7);
    // No Update runs between the two readings, so the velocity must come through the growth
    // exactly, not just nearly.
    EXPECT_EQ(crowd.velocity(agents[0]), v0);
    EXPECT_TRUE(crowd.hasPath(agents[0]));
    for (size_t i = 2; i < agents.size(); ++i) crowd.SetDestination(agents[i], {-10.0f + 4 * i, 0, 10});
    // The first two agents get no new destination after the growth, so their arrival shows that
    // the earlier requests survived it.
    ASSERT_TRUE(RunUntil(crowd, 15, [&] {
        for (NavAgentId a : agents)
            if (!crowd.hasArrived(a)) return false;
        return true;
    }));
}

TEST(NavCrowd, BadRequestsAreErrorsNamingTheCall) {
    NavCrowd crowd(OpenGround());
    const NavAgentId a = crowd.AddAgent({0, 0, 0});
    const NavAgentId b = crowd.AddAgent({2, 0, 0});
    crowd.RemoveAgent(b);
    EXPECT_FALSE(crowd.IsValid(b));
    const NavAgentId c = crowd.AddAgent({2, 0, 0});  // reuses b's slot
    // The slot index alone does not identify an agent: b and c share it, yet only c is valid. An
    // old id therefore cannot reach the agent that took over its slot.
    EXPECT_EQ(c.index, b.index);
    EXPECT_FALSE(crowd.IsValid(b));
    EXPECT_TRUE(crowd.IsValid(c));

    NavAgentParams negative;
    negative.speed = -1;
    struct Case {
        const char* message;
        // Wrapping the call delays it until the loop runs it inside the try block, where its
        // exception can be caught.
        std::function<void()> call;
    };
    const Case cases[] = {
        {"NavCrowd::SetDestination: agent", [&] { crowd.SetDestination(b, {1, 0, 1}); }},
        {"NavCrowd::position: agent", [&] { crowd.position(NavAgentId{}); }},
        {"NavCrowd::RemoveAgent: agent", [&] { crowd.RemoveAgent(b); }},
        {"NavCrowd::AddAgent: speed -1", [&] { crowd.AddAgent({0, 0, 0}, negative); }},
        {"NavCrowd::SetParams: speed -1", [&] { crowd.SetParams(a, negative); }},
        {"NavCrowd::Warp: position", [&] { crowd.Warp(a, {NAN, 0, 0}); }},
        {"NavCrowd::SetDestination: destination", [&] { crowd.SetDestination(a, {0, INFINITY, 0}); }},
        {"NavCrowd::Update: dt -1", [&] { crowd.Update(-1); }},
    };
    for (const Case& k : cases) {
        try {
            k.call();
            ADD_FAILURE() << k.message << ": no error";
        } catch (const std::invalid_argument& e) {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means that the text begins with the expected words. An exception of another type
            // is not caught here, and gtest reports it as a failure.
            EXPECT_EQ(std::string(e.what()).rfind(k.message, 0), 0u) << e.what();
        }
    }
}
