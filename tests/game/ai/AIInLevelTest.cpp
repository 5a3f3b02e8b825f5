// The AI on the shipped content: the game scene, its first map and the character templates.
#include <gtest/gtest.h>

#include <vector>

#include "game/characters/AIController.h"
#include "game/core/Game.h"
#include "platform/scene/Instantiate.h"
#include "game/core/ResourcesManager.h"
#include "game/level/Player.h"
#include "game/characters/Controller.h"
#include "game/level/Map.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/assets/SceneLoader.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/physics/Rigidbody.h"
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

// A follower that hunts a figure within its reach runs it down and bites it, with the agents of the
// shipped templates: the bite distance lies beyond where the two bodies meet.
TEST_F(AIInLevelTest, AHuntingFollowerReachesAndBitesItsPrey) {
    StartLevel(3);
    Game* game = HLBehaviour::GAME.get();
    game->SetState(Game::States::Playing);
    Frames(110);  // the leader has grown into the king and holds the check sphere at full size
    Controller* leader = HLBehaviour::PLAYER->GetLeader();
    ASSERT_NE(leader, nullptr);
    const Vector3 at = leader->transform()->position();

    // One civilian stands still beside the leader, out of the leader's own reach; every other figure
    // leaves the scene.
    AIController* preyAi = nullptr;
    for (AIController* ai : Figures()) {
        if (!preyAi && !ai->GetIsCop()) {
            preyAi = ai;
            continue;
        }
        ai->SetEnabled(false);
        ai->GetComponent<NavMeshAgent>()->SetEnabled(false);
        ai->GetComponent<Rigidbody>()->SetIsKinematic(true);  // held there: a figure falling out of the level leaves it
        ai->transform()->SetPosition(ai->transform()->position() + Vector3(500, 0, 500));
    }
    ASSERT_NE(preyAi, nullptr);
    preyAi->SetEnabled(false);  // it would run from the leader
    ASSERT_TRUE(preyAi->GetComponent<NavMeshAgent>()->Warp(at + Vector3(2.5f, 0, 0)));
    Controller* prey = preyAi->GetComponent<Controller>();

    // A zombie of the horde close enough to the prey to hunt it.
    GameObject* go = Instantiate(*HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian"), HLBehaviour::PLAYER->zombiesParent.get(),
                                 at + Vector3(2.5f, 0, -1.5f), Quaternion::identity());
    Frames(1);
    auto* follower = go->GetComponent<Controller>();
    follower->Zombify(false);

    bool hunted = false;
    float closest = 1e9f;
    for (int frame = 0; frame < 250 && !prey->isInfected; ++frame) {
        Frames(1);
        hunted |= follower->ai()->state() == States::Hunt;
        closest = std::min(closest, Vector3::Distance(follower->transform()->position(), prey->transform()->position()));
        ASSERT_GT(Vector3::Distance(leader->transform()->position(), prey->transform()->position()), Controller::ATTACK_DISTANCE)
            << "the leader must not be the one that bites";
    }
    EXPECT_TRUE(hunted);
    EXPECT_TRUE(prey->isInfected) << "the follower came no closer than " << closest;
    EXPECT_EQ(follower->ai()->state(), States::Follow) << "back to following after the bite";
}
