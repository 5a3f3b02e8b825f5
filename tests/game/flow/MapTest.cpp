// Map population, the cop count and the win, the nearest-target queries and the navigation bake.
#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/navigation/NavMesh.h"
#include "tests/game/flow/FlowWorld.h"

namespace flow_test {
namespace {

using AIStates = AIController::States;
using States = Game::States;

// Same ground position: the agents settle figures onto the navigation mesh's surface.
bool SamePlace(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z) < 1e-4f && std::abs(a.y - b.y) < 0.05f; }

class MapTest : public FlowWorld {};

TEST_F(MapTest, WalkersTakeThePathsInTurnFromARandomPoint) {
    // The paths differ in length, 3 and 4 points, so a start index drawn for the wrong path could
    // fall outside the path's own range.
    AddPath({{-20, 0, -5}, {-20, 0, 0}, {-20, 0, 5}});
    AddPath({{20, 0, -5}, {20, 0, 0}, {20, 0, 5}, {20, 0, 10}});
    map->aIAmount = 5;
    map->InstantiateCivilian();

    std::vector<Controller*> walkers = Spawned();
    ASSERT_EQ(walkers.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        const int path = i % 2;  // walkers 0, 2, 4 on path 0; 1 and 3 on path 1
        AIController* ai = walkers[i]->GetComponent<AIController>();
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->pathIndex(), path) << "walker " << i;
        // It stands on the point it was drawn, and walks on from the next one.
        const int start = ai->spotIndex() - 1;
        // The walker's next index is expected unwrapped. One drawn onto the last point of path 0,
        // index 2, holds 3 and gives start 2; had it been wrapped to 0, start would be -1 and fail
        // here.
        ASSERT_GE(start, 0);
        ASSERT_LT(start, map->GetPathPoints(path));
        EXPECT_TRUE(SamePlace(walkers[i]->transform()->position(), map->GetPointFromPath(path, start)->position()))
            << "walker " << i;
        EXPECT_EQ(walkers[i]->transform()->rotation(), Quaternion::identity());
    }
    // Ordinary civilians go into neither list, so they have no part in the cop count.
    EXPECT_TRUE(map->cops().empty());
    EXPECT_TRUE(map->infected().empty());
}

TEST_F(MapTest, CopsAreFlaggedAndTheFirstOnesSleep) {
    AddSpot(map->copSpots.get(), {5, 0, 5});
    AddSpot(map->copSpots.get(), {-5, 0, 5});
    // Three cops on two spots, so that the third has to go back to the first spot.
    map->copAmount = 3;
    map->sleepingCopsAmount = 1;
    map->stationaryRange = 0;  // exactly on the spots
    map->InstantiateCivilian();

    std::vector<Controller*> cops = Spawned();
    ASSERT_EQ(cops.size(), 3u);
    const Vector3 expected[] = {{5, 0, 5}, {-5, 0, 5}, {5, 0, 5}};  // spots used in turn
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(cops[i]->isCop);
        EXPECT_TRUE(SamePlace(cops[i]->transform()->position(), expected[i])) << "cop " << i;
        AIController* ai = cops[i]->GetComponent<AIController>();
        EXPECT_TRUE(ai->GetIsCop());
        // With one sleeper asked for, cop 0 stays in None and the other two patrol.
        EXPECT_EQ(ai->state(), i == 0 ? AIStates::None : AIStates::Patroling) << "cop " << i;
    }
    ASSERT_EQ(map->cops().size(), 3u);
    // The map's list follows the spawn order and holds the transforms of the figures themselves.
    EXPECT_EQ(map->cops()[0].get(), cops[0]->transform());
    EXPECT_EQ(menuGame->copUI->text, "3");
    EXPECT_FALSE(menuGame->copUIAnimator->GetBool("Kill"));  // the start number is written without the animation
}

TEST_F(MapTest, StandingCiviliansScatterWithinTheRange) {
    AddSpot(map->aIStationary.get(), {0, 0, 10});
    map->stationaryAmount = 6;
    map->stationaryRange = 2;
    map->InstantiateCivilian();
    std::vector<Controller*> standing = Spawned();
    ASSERT_EQ(standing.size(), 6u);
    // Guards against a scatter that does nothing: six figures exactly on the spot would pass the
    // range checks, so at least one must be off it along x.
    bool moved = false;
    for (Controller* c : standing) {
        Vector3 d = c->transform()->position() - Vector3{0, 0, 10};
        // The range applies to each axis separately, so the figures fill a square and not a
        // circle. One at 2 on both axes is about 2.83 from the spot and still allowed.
        EXPECT_LE(std::abs(d.x), 2.0f);
        EXPECT_LE(std::abs(d.z), 2.0f);
        EXPECT_NEAR(d.y, 0, 0.05f);
        moved = moved || std::abs(d.x) > 1e-3f;
        EXPECT_FALSE(c->isCop);
    }
    EXPECT_TRUE(moved);
}

TEST_F(MapTest, InfectingTheLastCopWinsOneSecondLater) {
    AddSpot(map->copSpots.get(), {5, 0, 5});
    // Both cops share the single spot; the count depends on the figures, not on the spots.
    map->copAmount = 2;
    map->InstantiateCivilian();
    game->SetState(States::Playing);
    std::vector<Controller*> cops = Spawned();

    // Infecting a cop takes it out of the count, 2 to 1, and this time the counter plays its
    // animation, unlike when the start number is written.
    map->AddZombie(cops[0]->transform());
    EXPECT_EQ(menuGame->copUI->text, "1");
    // Read before another frame runs, while the trigger is still waiting to be consumed.
    EXPECT_TRUE(menuGame->copUIAnimator->GetBool("Kill"));
    EXPECT_EQ(map->infected().size(), 1u);
    map->AddZombie(cops[0]->transform());  // listed once
    EXPECT_EQ(map->infected().size(), 1u);

    map->AddZombie(cops[1]->transform());
    EXPECT_EQ(menuGame->copUI->text, "0");
    Frames(45);  // 0.9 s
    EXPECT_EQ(game->state(), States::Playing);
    // Ten more frames make 1.1 s in all. Together with the check at 0.9 s this holds the win to
    // about one second after the last cop.
    Frames(10);
    EXPECT_EQ(game->state(), States::Win);
}

TEST_F(MapTest, AMapWithoutCopsIsWonOnlyAtTheNextCount) {
    map->InstantiateCivilian();
    EXPECT_EQ(menuGame->copUI->text, "0");
    game->SetState(States::Playing);
    // Two seconds, twice the delay of a win, so a win started by population would have shown by
    // now.
    Frames(100);
    EXPECT_EQ(game->state(), States::Playing);
    GameObject* body = GameObject::Create("DeadZombie");
    map->LoseCop(body->transform());  // not a cop: still counts, and finds none left
    // 1.1 s, just past the one-second delay that the count started.
    Frames(55);
    EXPECT_EQ(game->state(), States::Win);
}

TEST_F(MapTest, APendingWinDiesWithTheMap) {
    map->InstantiateCivilian();
    game->SetState(States::Playing);
    // With no cops on the map this starts the delayed win, which is still waiting when the map is
    // destroyed on the next line.
    map->CheckCops();
    engine->scene().DestroyImmediate(map->gameObject());
    // 1.2 s, past the moment at which the win would have come.
    Frames(60);
    EXPECT_EQ(game->state(), States::Playing);
}

TEST_F(MapTest, PathPointsWrapAround) {
    AddPath({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
    EXPECT_EQ(map->GetPathsNumber(), 1);
    EXPECT_EQ(map->GetPathPoints(0), 5);
    // 7 wraps to 7 - 5 = 2. The -1 below must give the last point, 4, which C++'s % alone would
    // not do, since -1 % 5 is -1.
    EXPECT_EQ(map->GetPointFromPath(0, 7), map->aISpots->GetChild(0)->GetChild(2));
    EXPECT_EQ(map->GetPointFromPath(0, -1), map->aISpots->GetChild(0)->GetChild(4));
    // Only the point index wraps. A path index past the end gives null, so callers have to check
    // for it.
    EXPECT_EQ(map->GetPointFromPath(3, 0), nullptr);
}

TEST_F(MapTest, ClosestInfectedSkipsDestroyedAndKeepsListOrderOnTies) {
    GameObject* owner = GameObject::Create("Cop");
    EXPECT_EQ(map->GetClosestInfected(owner->transform()), nullptr);  // before population: no list

    map->InstantiateCivilian();
    EXPECT_EQ(map->GetClosestInfected(owner->transform()), nullptr);  // empty list

    // Makes a bare Unit at a position; the query needs a transform and a Unit, not a full figure.
    auto unitAt = [&](const char* name, Vector3 at) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        return go->AddComponent<Unit>();
    };
    Unit* far = unitAt("Far", {10, 0, 0});
    Unit* tieA = unitAt("TieA", {0, 0, 3});
    Unit* tieB = unitAt("TieB", {3, 0, 0});
    // The far one is added first, so the nearest cannot win by its place in the list. The two at
    // distance 3 are a tie, which goes to the one added earlier.
    for (Unit* u : {far, tieA, tieB}) map->AddZombie(u->transform());
    EXPECT_EQ(map->GetClosestInfected(owner->transform()), tieA);

    // The destroyed unit is not taken out of the map's list by the test, so the query itself has
    // to pass over it and fall back to the other one at distance 3.
    engine->scene().DestroyImmediate(tieA->gameObject());
    EXPECT_EQ(map->GetClosestInfected(owner->transform()), tieB);
    engine->scene().DestroyImmediate(tieB->gameObject());
    engine->scene().DestroyImmediate(far->gameObject());
    // The list had entries, but none of them is alive, and the answer is the same null as for an
    // empty list.
    EXPECT_EQ(map->GetClosestInfected(owner->transform()), nullptr);
}

TEST_F(MapTest, ClosestEnemyComesFromTheTargetChecker) {
    GameObject* owner = GameObject::Create("Zombie");
    // The checker has no targets yet, which gives null and not an error.
    EXPECT_EQ(map->GetClosestEnemyNotInfected(owner->transform()), nullptr);
    GameObject* a = GameObject::Create("A");
    a->transform()->SetPosition({4, 0, 0});
    Unit* ua = a->AddComponent<Unit>();
    ua->isInfected = true;  // not filtered: the callers decide
    GameObject* b = GameObject::Create("B");
    b->transform()->SetPosition({6, 0, 0});
    Unit* ub = b->AddComponent<Unit>();
    // The farther target is listed first, so the result shows a choice by distance, 4 against 6,
    // and not by list order.
    checker->targets = {b->transform(), a->transform()};
    EXPECT_EQ(map->GetClosestEnemyNotInfected(owner->transform()), ua);
    engine->scene().DestroyImmediate(a);
    EXPECT_EQ(map->GetClosestEnemyNotInfected(owner->transform()), ub);
}

TEST_F(MapTest, MissingSpotsAreReportedByMapAndField) {
    map->aIAmount = 2;
    map->copAmount = 1;
    // One call must report both gaps: the missing paths do not stop the cops from being looked at.
    map->InstantiateCivilian();
    EXPECT_TRUE(Spawned().empty());
    EXPECT_TRUE(Logged("Map 'TestMap': aIAmount is 2 but aISpots has no children"));
    EXPECT_TRUE(Logged("Map 'TestMap': copAmount is 1 but copSpots has no children"));

    // aISpots now has a child, so the earlier check passes and the one for a path without points
    // is reached, with aIAmount still 2.
    AddPath({});
    map->InstantiateCivilian();
    EXPECT_TRUE(Logged("path 0 (Path) has no points"));
}

TEST_F(MapTest, PopulationBakesTheNavigationMeshThroughTheCache) {
    // A static setting shared by all maps, pointed at this test's temporary folder so that the
    // cache starts out empty.
    Map::navCacheDir = dir / "navcache";
    AddPath({{-10, 0, 0}, {10, 0, 0}});
    map->aIAmount = 1;
    map->InstantiateCivilian();
    NavMeshHit hit;
    // The sampled point lies on the ground but off the path, so the hit comes from the baked
    // surface and not from the walking points.
    EXPECT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 1.0f, NavMesh::AllAreas));
    EXPECT_FALSE(std::filesystem::is_empty(Map::navCacheDir));
    EXPECT_TRUE(Logged("Map 'TestMap': navigation mesh baked"));

    // The same map placed again is read back from the cache.
    map->InstantiateCivilian();
    EXPECT_TRUE(Logged("Map 'TestMap': navigation mesh loaded from cache"));
}

TEST_F(MapTest, ACacheThatCannotBeWrittenLeavesTheBakedMeshInPlace) {
    // A data folder gone read-only: here a file where the cache directory should be.
    std::ofstream(dir / "blocked") << "not a directory";
    // A directory cannot be created below something that is a file, so the write fails on any
    // platform and whatever the user's rights.
    Map::navCacheDir = dir / "blocked/navcache";
    map->InstantiateCivilian();
    NavMeshHit hit;
    // The mesh is in use even though saving it failed; the cache only spares a later bake.
    EXPECT_TRUE(NavMesh::SamplePosition({3, 0, 3}, hit, 1.0f, NavMesh::AllAreas));
    EXPECT_TRUE(Logged("Map 'TestMap': navigation cache: not cached"));
    EXPECT_TRUE(Logged("Map 'TestMap': navigation mesh baked"));
}

TEST_F(MapTest, AMapWithNothingToWalkOnSaysSo) {
    // The ground's box is the only collider on the test map, so without it there is no surface to
    // bake from.
    engine->scene().DestroyImmediate(map->transform()->Find("Ground")->gameObject());
    map->InstantiateCivilian();
    EXPECT_TRUE(Logged("Map 'TestMap': no navigation mesh"));
}

}  // namespace
}  // namespace flow_test
