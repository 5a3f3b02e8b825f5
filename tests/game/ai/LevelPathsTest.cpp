// Paths on the largest shipped map: an end on ground the start cannot reach (a roof, a closed yard)
// is routed to the nearest reachable polygon directly. The path must end where the search's own flood
// of every reachable polygon ends, by the route a fresh search to that end takes (the one an agent
// sent there walks); ends that can be reached are not touched.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourNode.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/core/Game.h"
#include "game/level/Map.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshBaker.h"
#include "platform/navigation/NavMeshData.h"
#include "platform/navigation/NavMeshPath.h"
#include "platform/navigation/detail/NavMeshDataImpl.h"
#include "platform/storage/PlayerPrefs.h"
#include "tests/game/GameFixture.h"
#include "tests/platform/navigation/NavTestMaps.h"

using namespace platform;
using namespace Hollin;

namespace {

float Length(const std::vector<Vector3>& corners) {
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += Vector3::Distance(corners[i - 1], corners[i]);
    return d;
}

class LevelPathsTest : public game_test::GameFixture {
protected:
    // Starts the game on the largest map; its navigation mesh stays held for the test.
    NavMeshData::Impl* StartLargestMap() {
        PlayerPrefs::SetInt("LEVEL1", 10);
        StartGame(3);
        mesh = NavMesh::active();
        return mesh ? &mesh->impl() : nullptr;
    }
    std::shared_ptr<const NavMeshData> mesh;
};

TEST_F(LevelPathsTest, AnUnreachableEndEndsWhereTheFullSearchEndsByAFreshSearchsRoute) {
    NavMeshData::Impl* found = StartLargestMap();
    ASSERT_NE(found, nullptr);
    NavMeshData::Impl& impl = *found;
    ASSERT_TRUE(impl.piecesKnown);
    const int pieces = static_cast<int>(impl.pieceStart.size()) - 1;
    ASSERT_GE(pieces, 2) << "the map has ground the streets do not reach";

    // Starts: the first point of each walking route of the level (on the streets).
    std::vector<Vector3> starts;
    Map* map = HLBehaviour::GAME->map();
    for (Transform* route : map->aISpots->children())
        if (route->childCount() > 0 && starts.size() < 4) starts.push_back(route->children()[0]->position());
    ASSERT_GE(starts.size(), 2u);
    // Ends: a point on each piece of ground (the middle of its first polygon), and one on the streets.
    std::vector<Vector3> ends;
    for (int p = 0; p < pieces && ends.size() < 24; ++p) {
        const dtPolyRef ref = impl.piecePolys[static_cast<size_t>(impl.pieceStart[static_cast<size_t>(p)])];
        const float* b = &impl.polyBounds[static_cast<size_t>(impl.PolyIndex(ref)) * 4];
        const float centre[3] = {(b[0] + b[1]) * 0.5f, 0, (b[2] + b[3]) * 0.5f};
        float on[3];
        ASSERT_TRUE(dtStatusSucceed(impl.query->closestPointOnPoly(ref, centre, on, nullptr)));
        ends.push_back({on[0], on[1], on[2]});
    }
    ends.push_back(starts.back());

    int partial = 0, complete = 0;
    for (const Vector3& from : starts)
        for (const Vector3& to : ends) {
            SCOPED_TRACE(testing::Message() << "from (" << from.x << ", " << from.y << ", " << from.z << ") to ("
                                            << to.x << ", " << to.y << ", " << to.z << ")");
            NavMeshPath direct, flood;
            impl.nearestDirectly = true;
            const bool a = mesh->CalculatePath(from, to, NavMesh::AllAreas, direct);
            impl.nearestDirectly = false;
            const bool b = mesh->CalculatePath(from, to, NavMesh::AllAreas, flood);
            impl.nearestDirectly = true;
            ASSERT_EQ(a, b);
            if (!a) continue;
            ASSERT_EQ(direct.status(), flood.status());
            ASSERT_GE(direct.corners().size(), 1u);
            ASSERT_GE(flood.corners().size(), 1u);
            // Both end at the reachable point nearest the requested end.
            EXPECT_NEAR(Vector3::Distance(direct.corners().back(), to), Vector3::Distance(flood.corners().back(), to),
                        1e-3f);
            if (direct.status() == NavMeshPathStatus::PathComplete) {
                ++complete;
                EXPECT_EQ(direct.corners(), flood.corners());
                continue;
            }
            ++partial;
            // The route is the one a fresh search to that end gives, complete.
            NavMeshPath fresh;
            ASSERT_TRUE(mesh->CalculatePath(from, direct.corners().back(), NavMesh::AllAreas, fresh));
            EXPECT_EQ(fresh.status(), NavMeshPathStatus::PathComplete);
            EXPECT_NEAR(Length(direct.corners()), Length(fresh.corners()), 1e-3f);
            // The flood's own route may follow another street (its polygon costs run through other edge
            // midpoints), up to some per cent shorter or longer, never a detour.
            EXPECT_LE(Length(direct.corners()), Length(flood.corners()) * 1.1f);
        }
    EXPECT_GE(partial, 8);
    EXPECT_GE(complete, 2);
}

// Answers reused within the mesh (the nearest polygon of an end asked again, a search on the short
// query) are the answers of a fresh query: over the walking routes of the largest map, from each point
// to points near and far and to ground it cannot reach (so that some searches outgrow the short query),
// every path is the same with and without reuse, in either round; and the nearest polygon of every end is
// Detour's own.
TEST_F(LevelPathsTest, ReusedAnswersAreTheFreshQueriesAnswers) {
    NavMeshData::Impl* found = StartLargestMap();
    ASSERT_NE(found, nullptr);
    NavMeshData::Impl& impl = *found;
    std::vector<Vector3> points;
    Map* map = HLBehaviour::GAME->map();
    for (Transform* route : map->aISpots->children())
        for (Transform* point : route->children()) points.push_back(point->position());
    ASSERT_GE(points.size(), 20u);
    // Ends a little off the mesh too, and above it (snapped down within the query's reach).
    const size_t onRoutes = points.size();
    for (size_t i = 0; i < onRoutes; i += 3) points.push_back(points[i] + Vector3{0.37f, 0.9f, -0.61f});
    // And ends on ground the streets do not reach: in the second round the search floods every street
    // polygon for those (the full query's work).
    for (int p = 1; p < static_cast<int>(impl.pieceStart.size()) - 1 && p < 9; ++p) {
        const dtPolyRef ref = impl.piecePolys[static_cast<size_t>(impl.pieceStart[static_cast<size_t>(p)])];
        const float* b = &impl.polyBounds[static_cast<size_t>(impl.PolyIndex(ref)) * 4];
        const float centre[3] = {(b[0] + b[1]) * 0.5f, 0, (b[2] + b[3]) * 0.5f};
        float on[3];
        ASSERT_TRUE(dtStatusSucceed(impl.query->closestPointOnPoly(ref, centre, on, nullptr)));
        points.push_back({on[0], on[1], on[2]});
    }

    const dtQueryFilter filter = NavMeshData::Impl::FilterFor(NavMesh::AllAreas);
    const float wide[3] = {4, 4, 4};
    int outgrown = 0, paths = 0, mostNodes = 0;
    for (int round = 0; round < 2; ++round) {
        impl.nearestDirectly = round == 0;
        for (size_t i = 0; i < points.size(); ++i)
            for (size_t j : {i + 1, i + 7, i + points.size() / 2}) {
                const Vector3& from = points[i];
                const Vector3& to = points[j % points.size()];
                SCOPED_TRACE(testing::Message() << "round " << round << " from point " << i << " to point "
                                                << j % points.size());
                NavMeshPath reused, fresh;
                impl.reuseAnswers = true;
                const bool a = mesh->CalculatePath(from, to, NavMesh::AllAreas, reused);
                outgrown += impl.shortQuery->getNodePool()->getNodeCount() >= NavMeshData::Impl::kShortSearchNodes;
                mostNodes = std::max(mostNodes, impl.shortQuery->getNodePool()->getNodeCount());
                impl.reuseAnswers = false;
                const bool b = mesh->CalculatePath(from, to, NavMesh::AllAreas, fresh);
                impl.reuseAnswers = true;
                ASSERT_EQ(a, b);
                if (!a) continue;
                ++paths;
                EXPECT_EQ(reused.status(), fresh.status());
                EXPECT_EQ(reused.corners(), fresh.corners());

                for (const float* ext : {static_cast<const float*>(impl.extents), wide}) {
                    float p[3], q[3];
                    const dtPolyRef r = impl.NearestEnd(&to.x, ext, filter, p);
                    const dtPolyRef s = impl.Nearest(&to.x, ext, filter, q);
                    ASSERT_EQ(r, s);
                    if (r) {
                        EXPECT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]);
                    }
                }
            }
    }
    impl.nearestDirectly = true;
    EXPECT_GE(paths, static_cast<int>(points.size()) * 4);
    EXPECT_GE(outgrown, 4) << "no search outgrew the short query; the most nodes " << mostNodes;

    // Another mesh keeps answers of its own: an end asked on this mesh, then on that one, gets that
    // mesh's answer there.
    auto other = NavMeshBaker::Bake(navtest::WallMap(), NavMeshBuildSettings{});
    ASSERT_TRUE(other);
    NavMeshData::Impl& o = other->impl();
    const Vector3 there{3, 0, -5};
    float p[3], q[3];
    impl.NearestEnd(&there.x, wide, filter, p);
    const dtPolyRef r = o.NearestEnd(&there.x, wide, filter, p);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(r, o.Nearest(&there.x, wide, filter, q));
    EXPECT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]);
    EXPECT_EQ(o.NearestEnd(&there.x, wide, filter, p), r);  // and again, from its table
}

}  // namespace
