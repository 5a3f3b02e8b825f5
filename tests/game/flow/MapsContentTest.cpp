// The shipped levels: every map placed in a scene bakes a navigation mesh on which its player
// position, spots and path points lie, has the spots its amounts need, and the levels grow.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/core/HLBehaviour.h"
#include "game/level/Map.h"
#include "platform/assets/Resources.h"
#include "platform/navigation/NavMesh.h"
#include "platform/physics/BoxCollider.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Layers.h"
#include "tests/support/TestSupport.h"

using namespace platform;
using namespace Hollin;

namespace {

class MapsContentTest : public ::testing::Test {
protected:
    void SetUp() override {
        HLBehaviour::ClearRegistry();
        Resources::SetRoot("assets");
    }
    void TearDown() override {
        engine.reset();
        Resources::Clear();
    }
    test_support::LogCapture log;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
};

// On the mesh: the nearest mesh point is right below (or at) the spot.
void ExpectOnMesh(const Transform* t, const std::string& what) {
    NavMeshHit hit;
    ASSERT_TRUE(NavMesh::SamplePosition(t->position(), hit, 0.75f, NavMesh::AllAreas)) << what << " " << t->GetPath();
    EXPECT_LT(std::hypot(hit.position.x - t->position().x, hit.position.z - t->position().z), 0.3f) << what << " " << t->GetPath();
}

TEST_F(MapsContentTest, EveryLevelIsPlayable) {
    float lastArea = 0;
    int lastFigures = 0;
    bool someExclusion = false;
    std::set<std::string> decors;
    for (int i = 0; i < 5; ++i) {
        const std::string name = "Map" + std::to_string(i);
        SCOPED_TRACE(name);
        GameObject* tpl = Resources::Load<GameObject>("Maps/" + name);
        ASSERT_NE(tpl, nullptr);
        GameObject* copy = Instantiate(*tpl);
        Map* map = copy->GetComponent<Map>();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(map->BakeNavMesh());

        // Ground and walls: solid boxes with something to draw.
        Transform* ground = copy->transform()->Find("Ground");
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->gameObject()->layer, LayerMask::NameToLayer("Ground"));
        EXPECT_NE(ground->GetComponent<BoxCollider>(), nullptr);
        EXPECT_NE(ground->GetComponent<MeshRenderer>(), nullptr);
        Transform* walls = copy->transform()->Find("Walls");
        ASSERT_NE(walls, nullptr);
        ASSERT_GT(walls->childCount(), 0);
        for (Transform* w : walls->children()) {
            EXPECT_NE(w->GetComponent<BoxCollider>(), nullptr) << w->GetPath();
            EXPECT_NE(w->GetComponent<MeshRenderer>(), nullptr) << w->GetPath();
        }

        ExpectOnMesh(map->playerPos, "player position");
        ASSERT_GT(map->GetPathsNumber(), 0);
        for (int p = 0; p < map->GetPathsNumber(); ++p) {
            ASSERT_GT(map->GetPathPoints(p), 1);
            for (int k = 0; k < map->GetPathPoints(p); ++k) ExpectOnMesh(map->GetPointFromPath(p, k), "path point");
        }
        ASSERT_GT(map->aIStationary->childCount(), 0);
        for (Transform* s : map->aIStationary->children()) ExpectOnMesh(s, "standing spot");
        ASSERT_GT(map->copSpots->childCount(), 0);
        for (Transform* s : map->copSpots->children()) ExpectOnMesh(s, "cop spot");

        EXPECT_GT(map->copAmount, 0);
        EXPECT_GT(map->sleepingCopsAmount, 0);
        EXPECT_LT(map->sleepingCopsAmount, map->copAmount);
        EXPECT_FALSE(map->decorsName.empty());
        decors.insert(map->decorsName);
        someExclusion = someExclusion || !map->excludedBonus.empty();
        // Two cards must stay offerable on every level.
        EXPECT_LE(map->excludedBonus.size(), 1u);

        const float area = ground->lossyScale().x * ground->lossyScale().z;
        const int figures = map->aIAmount + map->stationaryAmount + map->copAmount;
        EXPECT_GT(area, lastArea);
        EXPECT_GT(figures, lastFigures);
        lastArea = area;
        lastFigures = figures;
        engine->scene().DestroyImmediate(copy);
    }
    EXPECT_TRUE(someExclusion);
    EXPECT_GE(decors.size(), 2u);
    for (const auto& e : log.Errors()) ADD_FAILURE() << e.text;
}

}  // namespace
