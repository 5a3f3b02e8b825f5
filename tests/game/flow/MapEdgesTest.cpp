// The edges of the shipped levels hold: the leader, run off the highest blocks toward each edge of
// every map (and dropped from the level's highest top beside each border), lands inside the level,
// alive, on its ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "tests/game/GameFixture.h"

namespace {

using namespace platform;
using namespace Hollin;

class MapEdgesTest : public game_test::GameFixture {
protected:
    struct Block {
        Vector3 centre;
        float top = 0;
    };
    // The map's buildings and terraces (its walls but the borders), each with the height of its top.
    static std::vector<Block> Blocks(Map* map) {
        std::vector<Block> out;
        for (Transform* w : map->transform()->Find("Walls")->children()) {
            if (w->gameObject()->name.rfind("Border", 0) == 0) continue;
            std::vector<Collider*> colliders;
            w->gameObject()->GetComponentsInChildren<Collider>(colliders, false);
            Block b{w->position(), 0};
            for (Collider* c : colliders) {
                Vector3 lo, hi;
                c->GetBounds(lo, hi);
                b.top = std::max(b.top, hi.y);
            }
            out.push_back(b);
        }
        return out;
    }
    // Puts the leader at `at` and runs it along `heading` for `seconds`.
    void Run(Controller* leader, const Vector3& at, float heading, float seconds) {
        auto* body = leader->GetComponent<Rigidbody>();
        body->SetVelocity(Vector3::zero());
        body->SetPosition(at);
        leader->transform()->SetPosition(at);
        HLBehaviour::PLAYER->Move(heading);
        Frames(static_cast<int>(seconds / 0.02f));
        HLBehaviour::PLAYER->ReleasePan();
        // A hard landing may throw it down as a ragdoll: it ends where it gets up.
        for (int i = 0; i < 500 && leader->isAlive && !leader->enabled(); ++i) Frames(1);
        Frames(10);
    }
};

TEST_F(MapEdgesTest, TheLeaderStaysInsideEveryEdgeFromAnyHeight) {
    for (int level = 1; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Random::Seed(level);
        PlayerPrefs::SetInt("LEVEL1", level);
        StartGame(5);
        Map* map = HLBehaviour::GAME->map();
        ASSERT_NE(map, nullptr);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        // Only the leader plays, on the level's ground and walls: no bullet, bite or machine decides
        // where it ends up.
        for (Transform* t : HLBehaviour::GAME->trash->children())
            if (t != HLBehaviour::PLAYER->zombiesParent.get()) t->gameObject()->SetActive(false);
        map->transform()->Find("Machines")->gameObject()->SetActive(false);
        Frames(3);
        Controller* leader = HLBehaviour::PLAYER->GetLeader();
        ASSERT_NE(leader, nullptr);
        const Transform* ground = map->transform()->Find("Ground");
        const float half = ground->lossyScale().x / 2;
        const std::vector<Block> blocks = Blocks(map);
        float highest = 0;
        for (const Block& b : blocks) highest = std::max(highest, b.top);

        struct Edge {
            const char* name;
            Vector3 out;  // the way out, along x or z
            float heading;
        };
        for (const Edge& e : {Edge{"east", {1, 0, 0}, 90}, Edge{"west", {-1, 0, 0}, -90}, Edge{"north", {0, 0, 1}, 0},
                              Edge{"south", {0, 0, -1}, 180}}) {
            SCOPED_TRACE(e.name);
            // The highest block of the row along this edge: the leader runs off it toward the edge.
            float outmost = -1e9f;
            for (const Block& b : blocks) outmost = std::max(outmost, Vector3::Dot(b.centre, e.out));
            const Block* tallest = nullptr;
            for (const Block& b : blocks)
                if (Vector3::Dot(b.centre, e.out) > outmost - 3 && (!tallest || b.top > tallest->top)) tallest = &b;
            ASSERT_NE(tallest, nullptr);
            const Vector3 side = Vector3::Cross(e.out, Vector3::up());
            const float along = Vector3::Dot(tallest->centre, side);
            std::vector<Vector3> starts = {{tallest->centre.x, tallest->top + 0.1f, tallest->centre.z}};
            // And from the level's highest top, over the street between that row and the border.
            const float street = (outmost + half) / 2;
            starts.push_back(e.out * street + side * along + Vector3::up() * (highest + 0.1f));
            for (const Vector3& at : starts) {
                Run(leader, at, e.heading, 3);
                const Vector3 p = leader->transform()->position();
                EXPECT_TRUE(leader->isAlive && leader->enabled()) << "alive " << leader->isAlive << " hips " << (leader->GetHips() ? leader->GetHips()->position().x : 0) << "," << (leader->GetHips() ? leader->GetHips()->position().y : 0) << "," << (leader->GetHips() ? leader->GetHips()->position().z : 0) << " from " << at.x << ", " << at.y << ", " << at.z;
                EXPECT_EQ(HLBehaviour::GAME->state(), Game::States::Playing);
                EXPECT_LT(std::max(std::abs(p.x), std::abs(p.z)), half) << "ended at " << p.x << ", " << p.y << ", " << p.z;
                EXPECT_GT(p.y, -0.5f) << "fell out of the level at " << p.x << ", " << p.z;
                ASSERT_EQ(HLBehaviour::PLAYER->GetLeader(), leader);
            }
        }
        StopEngine();
    }
}

}  // namespace
