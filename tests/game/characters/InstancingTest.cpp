// Copies of the shipped character templates, as the game makes them during play.
#include <gtest/gtest.h>

#include <string>

#include "game/characters/AIController.h"
#include "game/core/Game.h"
#include "game/core/ResourcesManager.h"
#include "game/level/Player.h"
#include "platform/animation/Animator.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "tests/game/GameFixture.h"

namespace {

using namespace platform;
using Hollin::Game;
using Hollin::HLBehaviour;

class InstancingTest : public game_test::GameFixture {
protected:
    void Play() {
        StartGame(3);
        ASSERT_TRUE(HLBehaviour::GAME);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        Frames(2);
    }
    // A copy of the template beside the leader, its AI stopped so that only the test drives its animator.
    Animator* Copy(const std::string& name, float offset) {
        GameObject* prefab = HLBehaviour::RESOURCESMANAGER->GetPrefab(name);
        Vector3 at = HLBehaviour::PLAYER->GetLeaderTransform()->position() + Vector3{offset, 0, 0};
        GameObject* copy = Instantiate(*prefab, HLBehaviour::GAME->trash.get(), at, Quaternion::identity());
        if (auto* ai = copy->GetComponent<Hollin::AIController>()) ai->SetEnabled(false);
        return copy->GetComponentInChildren<Animator>(true);
    }
};

}  // namespace

// Two copies of one template share what was read from its graph, yet each keeps its own parameters
// and states.
TEST_F(InstancingTest, TwoCopiesOfATemplateAnimateIndependently) {
    for (const char* name : {"Civilian", "Cop"}) {
        SCOPED_TRACE(name);
        Play();
        Animator* a = Copy(name, 1.5f);
        Animator* b = Copy(name, -1.5f);
        ASSERT_TRUE(a && b);
        ASSERT_TRUE(a->graphErrors().empty());
        Frames(2);
        EXPECT_TRUE(a->IsInState("Idle"));
        EXPECT_TRUE(b->IsInState("Idle"));

        a->SetBool("Flying", true);
        a->SetFloat("RunAnim", 9);
        b->SetFloat("RunAnim", 1);
        Frames(2);
        EXPECT_TRUE(a->IsInState("Fly"));
        EXPECT_TRUE(b->IsInState("Idle"));
        EXPECT_FALSE(b->GetBool("Flying"));
        EXPECT_FLOAT_EQ(a->GetFloat("RunAnim"), 9);
        EXPECT_FLOAT_EQ(b->GetFloat("RunAnim"), 1);

        b->SetTrigger("Jump");
        Frames(1);
        EXPECT_TRUE(b->IsInState("Jumps"));
        EXPECT_FALSE(b->GetBool("Jump")) << "consumed by the transition";
        EXPECT_TRUE(a->IsInState("Fly"));

        a->SetBool("Flying", false);
        Frames(2);
        EXPECT_TRUE(a->IsInState("Idle"));
        EXPECT_TRUE(b->IsInState("Jumps") || b->IsInState("Idle") || b->IsInState("Fall"));
        StopEngine();
    }
}
