// The AI on the shipped content: the game scene, its first map and the character templates.
#include <gtest/gtest.h>

#include <vector>

#include "game/characters/AIController.h"
#include "game/core/Game.h"
#include "game/level/Map.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/assets/SceneLoader.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/RenderWorld.h"
#include "platform/tween/TweenSystem.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;
using States = AIController::States;

namespace {

class AIInLevelTest : public game_test::GameFixture {
protected:
    // The game scene on an engine with the systems the application installs.
    void StartLevel(int frames) {
        StartEngine();
        NavigationSystem::Instance();
        PhysicsScene::Instance();
        InstallTweens(*engine);
        InstallAnimation(*engine);
        InstallRender(*engine);
        SceneLoader::Load("Scenes/Game");
        Frames(frames);
    }
    std::vector<AIController*> Figures() {
        std::vector<AIController*> out;
        HLBehaviour::GAME->trash->gameObject()->GetComponentsInChildren<AIController>(out);
        return out;
    }
};

}  // namespace

// On the home screen the level is already alive: walkers walk their paths, cops watch, the first
// cops sleep, and every figure stands on the navigation mesh.
TEST_F(AIInLevelTest, PopulatedLevelWalksAndWatches) {
    StartLevel(5);
    Map* map = HLBehaviour::GAME->map();
    ASSERT_NE(map, nullptr);
    std::vector<AIController*> figures = Figures();
    int walkers = 0, watching = 0, sleeping = 0;
    std::vector<Vector3> start;
    for (AIController* ai : figures) {
        EXPECT_TRUE(ai->IsOnActiveNavMesh()) << ai->transform()->GetPath();
        walkers += ai->state() == States::Move;
        watching += ai->state() == States::Patroling;
        sleeping += ai->state() == States::None && ai->GetIsCop();
        start.push_back(ai->transform()->position());
    }
    EXPECT_EQ(walkers, map->aIAmount);
    EXPECT_EQ(watching + sleeping, map->copAmount);
    EXPECT_EQ(sleeping, std::min(map->sleepingCopsAmount, map->copAmount));

    Frames(150);  // 3 seconds
    int moved = 0;
    for (size_t i = 0; i < figures.size(); ++i)
        if (figures[i] && figures[i]->state() == States::Move)
            moved += Vector3::Distance(figures[i]->transform()->position(), start[i]) > 2.0f;
    EXPECT_GE(moved, map->aIAmount) << "every walker covered ground";
}
