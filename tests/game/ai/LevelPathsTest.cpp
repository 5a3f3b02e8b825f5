// Paths on the largest shipped map: an end on ground the start cannot reach (a roof, a closed yard)
// is routed to the nearest reachable polygon directly. The path must end where the search's own flood
// of every reachable polygon ends, by the route a fresh search to that end takes (the one an agent
// sent there walks); ends that can be reached are not touched.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <cmath>
#include <memory>
#include <vector>

#include "game/core/Game.h"
#include "game/level/Map.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshData.h"
#include "platform/navigation/NavMeshPath.h"
#include "platform/navigation/detail/NavMeshDataImpl.h"
#include "platform/storage/PlayerPrefs.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;

namespace {

float Length(const std::vector<Vector3>& corners) {
    float d = 0;
    for (size_t i = 1; i < corners.size(); ++i) d += Vector3::Distance(corners[i - 1], corners[i]);
    return d;
}

class LevelPathsTest : public game_test::GameFixture {};

TEST_F(LevelPathsTest, AnUnreachableEndEndsWhereTheFullSearchEndsByAFreshSearchsRoute) {
    PlayerPrefs::SetInt("LEVEL1", 10);  // the largest map
    StartGame(3);
    const std::shared_ptr<const NavMeshData> mesh = NavMesh::active();
    ASSERT_TRUE(mesh);
    NavMeshData::Impl& impl = mesh->impl();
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

}  // namespace
