#include <gtest/gtest.h>

#include <cmath>

#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/CharacterStat.h"
#include "game/level/CheckTargets.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/physics/RagdollHelper.h"
#include "game/physics/RagdollBehaviour.h"
#include "game/core/ResourcesManager.h"
#include "platform/animation/Animator.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Layers.h"
#include "platform/time/Time.h"
#include "tests/game/GameFixture.h"

namespace {

using namespace platform;
using Hollin::Controller;
using Hollin::Game;
using Hollin::HLBehaviour;

class ControllerTest : public game_test::GameFixture {
protected:
    // The game scene on the home screen of level 0, then play started.
    void Play() {
        StartEngine();
        SceneLoader::Load("Scenes/Game");
        Frames(3);
        ASSERT_TRUE(HLBehaviour::GAME);
        ASSERT_TRUE(HLBehaviour::PLAYER);
        HLBehaviour::GAME->SetState(Game::States::Playing);
        Frames(2);
    }
    // Sends every living civilian and cop far away, so the leader has nothing to hunt.
    void SendPreyAway() {
        for (GameObject* root : engine->scene().GetRootGameObjects())
            for (Controller* c : root->transform()->GetComponentsInChildren<Controller>())
                if (!c->isZombie) {
                    if (c->ai()) c->ai()->SetEnabled(false);
                    if (auto* agent = c->GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
                    c->body()->SetIsKinematic(true);  // held there: a figure falling out of the level leaves it
                    c->transform()->SetPosition(c->transform()->position() + Vector3(500, 0, 500));
                }
        HLBehaviour::PLAYER->checker->targets.clear();
    }
    Controller* Leader() const { return HLBehaviour::PLAYER->GetLeader(); }
    // A living civilian of the level.
    Controller* AnyCivilian() const {
        for (GameObject* root : engine->scene().GetRootGameObjects())
            for (Controller* c : root->transform()->GetComponentsInChildren<Controller>())
                if (!c->isZombie && !c->isInfected && !c->GetIsCop() && c->isAlive) return c;
        return nullptr;
    }
};

// Objects directly under Game's trash whose name starts with `name`.
int CountUnderTrash(const std::string& name) {
    int n = 0;
    if (!HLBehaviour::GAME || !HLBehaviour::GAME->trash) return 0;
    for (Transform* t : HLBehaviour::GAME->trash->children())
        if (t->gameObject()->name.rfind(name, 0) == 0 && !t->gameObject()->IsBeingDestroyed()) ++n;
    return n;
}

Transform* LastUnderTrash(const std::string& name) {
    Transform* last = nullptr;
    for (Transform* t : HLBehaviour::GAME->trash->children())
        if (t->gameObject()->name.rfind(name, 0) == 0) last = t;
    return last;
}

bool Contains(const std::vector<Ref<Transform>>& list, Transform* t) {
    for (const auto& r : list)
        if (r.get() == t) return true;
    return false;
}

TEST_F(ControllerTest, TemplatesLoadAndLeaderIsCrownedZombie) {
    Play();
    for (const auto& l : log.At(LogLevel::Error)) ADD_FAILURE() << l.text;
    Controller* leader = Leader();
    ASSERT_NE(leader, nullptr);
    EXPECT_TRUE(leader->isZombie);
    EXPECT_TRUE(leader->characterStat()->IsLeader());
    EXPECT_EQ(leader->ai(), nullptr);  // the leader is steered by the joystick alone
    EXPECT_TRUE(leader->crown->gameObject()->activeSelf());
    EXPECT_TRUE(leader->eyes->gameObject()->activeSelf());
    EXPECT_EQ(leader->gameObject()->tag, "Zombie");
    Frames(110);  // the growth to 1.5 takes 2 seconds
    EXPECT_NEAR(leader->transform()->localScale().x, 1.5f, 1e-3f);
    EXPECT_NEAR(leader->crown->localScale().y, 0.5f, 1e-3f);
}

TEST_F(ControllerTest, LeaderAcceleratesWhileHeldAndBrakesAfterRelease) {
    Play();
    Controller* leader = Leader();
    ASSERT_NE(leader, nullptr);
    SendPreyAway();
    Frames(110);  // the growth to 1.5 ends, the leader stands on the ground
    Vector3 start = leader->transform()->position();
    leader->Move(90);  // toward +x
    for (int step = 1; step <= 14; ++step) {
        Frames(1);
        EXPECT_FLOAT_EQ(leader->speed(), std::min(0.5f * step, 6.0f)) << "step " << step;
    }
    Vector3 moved = leader->transform()->position() - start;
    // (0.5 + 1 + ... + 6 + 6 + 6) * 0.02: the facing of each step moves the leader.
    EXPECT_NEAR(moved.x, 1.02f, 0.05f);
    EXPECT_LT(std::abs(moved.z), 0.5f);
    EXPECT_NEAR(leader->transform()->eulerAngles().y, 90, 1);

    leader->Stop();
    for (float expected : {4.5f, 3.0f, 1.5f, 0.0f, 0.0f}) {
        Frames(1);
        EXPECT_FLOAT_EQ(leader->speed(), expected);
    }
    // At rest a new heading does not turn the leader until the stick is held again.
    leader->Move(270);
    leader->Stop();
    Frames(3);
    EXPECT_NEAR(leader->transform()->eulerAngles().y, 90, 1);
    EXPECT_FLOAT_EQ(leader->speed(), 0);
}

// While the leader grows (into the crowned king at the start of play, into the giant, or a successor
// taking the crown) the stick still moves and turns it.
TEST_F(ControllerTest, TheLeaderSteersWhileItGrows) {
    enum class Growth { First, Giant, Successor };
    for (Growth growth : {Growth::First, Growth::Giant, Growth::Successor}) {
        SCOPED_TRACE(static_cast<int>(growth));
        Play();
        SendPreyAway();
        Controller* leader = Leader();
        ASSERT_NE(leader, nullptr);
        if (growth == Growth::Giant) {
            Frames(110);
            leader->SetGiant();
        } else if (growth == Growth::Successor) {
            Frames(110);  // a new zombie cannot die in its first two seconds
            Vector3 at = leader->transform()->position() + Vector3(2, 0, 0);
            Instantiate(*HLBehaviour::RESOURCESMANAGER->GetPrefab("Civilian"), HLBehaviour::PLAYER->zombiesParent.get(), at,
                        Quaternion::identity());
            Frames(1);
            leader->Die();
            leader = Leader();
            ASSERT_NE(leader, nullptr);
            Frames(10);  // the successor finds its footing; its growth runs for 2 s
        }
        const float before = leader->transform()->localScale().x;
        Vector3 start = leader->transform()->position();
        leader->Move(90);  // toward +x
        Frames(30);
        EXPECT_GT(leader->transform()->localScale().x, before + 0.05f) << "still growing";
        Vector3 moved = leader->transform()->position() - start;
        EXPECT_GT(moved.x, 2.0f);
        EXPECT_NEAR(leader->transform()->eulerAngles().y, 90, 2);
    }
}

// On the home screen the new leader faces forward, as the level places it, and does not turn while it
// grows into the king: at every level the same.
TEST_F(ControllerTest, OnTheHomeScreenTheLeaderStandsStillFacingForward) {
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE(level);
        PlayerPrefs::SetInt("LEVEL1", level);
        StartEngine();
        SceneLoader::Load("Scenes/Game");
        Frames(1);
        Controller* leader = Leader();
        ASSERT_NE(leader, nullptr);
        for (int second = 0; second < 3; ++second) {
            Frames(50);
            EXPECT_NEAR(leader->transform()->eulerAngles().y, 0, 0.01f) << second;
            EXPECT_NEAR(leader->body()->angularVelocity().Magnitude(), 0, 1e-4f) << second;
        }
    }
}

// Run into a block, the grown leader stops with its body against the block's face, not inside it.
TEST_F(ControllerTest, TheLeaderStopsAtAWallNotInsideIt) {
    Play();
    SendPreyAway();
    Controller* leader = Leader();
    ASSERT_NE(leader, nullptr);
    Frames(110);  // grown to 1.5: a body of radius 0.45
    const Vector3 at = leader->transform()->position();
    GameObject* block = GameObject::Create("Block");
    block->transform()->SetPosition(at + Vector3(3, 1, 0));
    block->AddComponent<BoxCollider>()->SetSize({2, 2, 2});  // its face 2 units to the leader's +x
    leader->Move(90);
    Frames(60);
    const float gap = at.x + 2 - leader->transform()->position().x;
    EXPECT_NEAR(gap, 0.45f, 0.01f) << "distance from the leader's centre to the face";
    EXPECT_NEAR(leader->transform()->position().y, at.y, 0.05f);
}

// Standing high on something that moves with it (the heads of its horde), the leader still cannot
// leave the level over the top of its low border walls.
TEST_F(ControllerTest, TheLevelHoldsALeaderRidingHighAboveItsBorders) {
    Play();
    SendPreyAway();
    Controller* leader = Leader();
    ASSERT_NE(leader, nullptr);
    Frames(110);
    // Map0's border runs along z = 21 to 22, one unit high. A platform two units high, like the
    // crowd of followers, reaches up to the border; the leader stands on it and runs for the border.
    const Vector3 at = leader->transform()->position();
    GameObject* crowd = GameObject::Create("Crowd");
    crowd->transform()->SetPosition({at.x, 1, 18.5f});
    crowd->AddComponent<Rigidbody>()->SetIsKinematic(true);
    crowd->AddComponent<BoxCollider>()->SetSize({4, 2, 5});
    leader->body()->SetPosition({at.x, 2.05f, 18.5f});
    Frames(5);
    leader->Move(0);  // toward +z
    Frames(150);
    EXPECT_LT(leader->transform()->position().z, 22.0f);
    EXPECT_GT(leader->transform()->position().y, -1.0f);
    EXPECT_TRUE(leader->isAlive);
}

// Whatever falls out of the level is gone from it: the lone leader dies and the level is lost (the
// giant too), a cop that falls out stops counting, so the level can still end.
TEST_F(ControllerTest, AFigureThatFallsOutOfTheLevelDies) {
    enum class Who { Leader, Giant, Cop };
    for (Who who : {Who::Leader, Who::Giant, Who::Cop}) {
        SCOPED_TRACE(static_cast<int>(who));
        Play();
        Controller* leader = Leader();
        ASSERT_NE(leader, nullptr);
        Hollin::Map* map = HLBehaviour::GAME->map();
        const Vector3 outside{0, -15, 0};  // fallen through the ground
        if (who == Who::Cop) {
            ASSERT_FALSE(map->cops().empty());
            const size_t before = map->cops().size();
            Controller* cop = map->cops().front()->GetComponent<Controller>();
            cop->Ragdoll(false);  // knocked over, as by a car
            Frames(1);
            // Through a hole in the ground: the whole body under it.
            for (Rigidbody* bone : cop->GetComponentsInChildren<Rigidbody>())
                if (bone != cop->body()) bone->SetPosition(bone->position() + Vector3(0, -12, 0));
            platform::Ref<Controller> fallen = cop;  // the fallen cop leaves the level: its object may go
            Frames(100);
            EXPECT_TRUE(!fallen || !fallen->isAlive);
            EXPECT_EQ(map->cops().size(), before - 1);
            continue;
        }
        if (who == Who::Giant) {
            leader->SetGiant();
            Frames(110);
        }
        leader->body()->SetPosition(outside);
        Frames(100);
        EXPECT_FALSE(leader->isAlive);
        EXPECT_EQ(HLBehaviour::GAME->state(), Game::States::Lose);
    }
}

TEST_F(ControllerTest, OutsidePlayingTheLeaderDoesNotMove) {
    StartEngine();
    SceneLoader::Load("Scenes/Game");
    Frames(3);
    Controller* leader = Leader();
    ASSERT_NE(leader, nullptr);
    leader->Move(0);
    Frames(10);
    EXPECT_FLOAT_EQ(leader->speed(), 0);
}

TEST_F(ControllerTest, BittenCivilianFallsIsCountedAndRisesAsGreenZombie) {
    Play();
    Controller* victim = AnyCivilian();
    ASSERT_NE(victim, nullptr);
    Hollin::Map* map = HLBehaviour::GAME->map();
    Transform* root = victim->transform();
    Vector3 at = root->position();
    int effects = CountUnderTrash("DeathEffectCop");

    victim->Die();
    EXPECT_TRUE(victim->isInfected);
    EXPECT_FALSE(victim->isZombie);
    EXPECT_FALSE(victim->enabled());
    EXPECT_TRUE(victim->helper()->ragdolled());
    EXPECT_TRUE(victim->body()->isKinematic());
    EXPECT_EQ(root->parent(), HLBehaviour::PLAYER->zombiesParent.get());
    EXPECT_TRUE(Contains(map->infected(), root));
    ASSERT_EQ(CountUnderTrash("DeathEffectCop"), effects + 1);
    Vector3 fx = LastUnderTrash("DeathEffectCop")->position();
    EXPECT_NEAR(fx.y, at.y + 0.6f, 1e-3f);

    // Biting the body lying on the ground again changes nothing.
    victim->Die();
    EXPECT_EQ(CountUnderTrash("DeathEffectCop"), effects + 1);

    int frames = 0;
    while (!victim->isZombie && frames < 600) {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(victim->isZombie) << "the body never stood up";
    EXPECT_GT(frames, 25);  // the get-up waits for the ground check, 0.5 s and the blend
    EXPECT_TRUE(victim->enabled());
    EXPECT_EQ(victim->gameObject()->tag, "Zombie");
    EXPECT_EQ(victim->gameObject()->layer, LayerMask::NameToLayer("Zombie"));
    EXPECT_EQ(victim->helper()->state(), Hollin::RagdollHelper::RagdollState::animated);
    EXPECT_EQ(victim->ai()->state(), Hollin::AIController::States::Follow);
    EXPECT_TRUE(victim->eyes->gameObject()->activeSelf());
    EXPECT_TRUE(victim->GetComponent<NavMeshAgent>()->enabled());  // the agent takes over again

    // A new zombie cannot die during its first two seconds.
    victim->Die();
    EXPECT_TRUE(victim->isAlive);

    Frames(60);  // the colour fade takes one second
    Color c = victim->mesh->EffectiveColor();
    EXPECT_NEAR(c.g, 1.0f, 0.11f);
    EXPECT_LT(c.r, 0.11f);
    EXPECT_LT(c.b, 0.11f);
    // Every part of the body carries the colour, not only the renderer named as the body.
    auto* head = victim->transform()->Find("Model/Hips/Spine/Head")->GetComponent<MeshRenderer>();
    EXPECT_NEAR(head->EffectiveColor().g, c.g, 1e-5f);
}

// A bitten civilian that has stood up as a zombie stands on the ground as before: its root and its
// hips are where they were before the bite, in height, whether it follows or stands.
TEST_F(ControllerTest, ARisenZombieStandsOnTheGround) {
    Play();
    Controller* victim = AnyCivilian();
    ASSERT_NE(victim, nullptr);
    Transform* hips = victim->GetHips();
    ASSERT_NE(hips, nullptr);
    const float rootBefore = victim->transform()->position().y;
    const float hipsBefore = hips->position().y - rootBefore;
    victim->Die();
    int frames = 0;
    while (!victim->isZombie && frames < 600) {
        Frames(1);
        ++frames;
    }
    ASSERT_TRUE(victim->isZombie) << "the body never stood up";
    for (int second = 0; second < 3; ++second) {
        Frames(50);
        SCOPED_TRACE(second);
        EXPECT_NEAR(victim->transform()->position().y, rootBefore, 0.05f);
        EXPECT_NEAR(hips->position().y - victim->transform()->position().y, hipsBefore, 0.05f);
    }
}

TEST_F(ControllerTest, DeadZombieTurnsGreyLeavesHordeAndIsRemoved) {
    Play();
    Controller* victim = AnyCivilian();
    ASSERT_NE(victim, nullptr);
    victim->Zombify(false);
    Frames(110);  // past the two seconds of protection
    ASSERT_TRUE(victim->canDie());
    Hollin::Map* map = HLBehaviour::GAME->map();
    Ref<GameObject> go(victim->gameObject());

    victim->Die();
    EXPECT_FALSE(victim->isAlive);
    EXPECT_EQ(go->tag, "Dead");
    EXPECT_NE(go->transform()->parent(), HLBehaviour::PLAYER->zombiesParent.get());
    EXPECT_FALSE(Contains(map->infected(), go->transform()));
    Color grey = victim->mesh->EffectiveColor();
    EXPECT_NEAR(grey.r, 0.7f, 1e-5f);
    EXPECT_NEAR(grey.g, 0.7f, 1e-5f);
    EXPECT_FALSE(victim->eyes->gameObject()->activeSelf());
    EXPECT_EQ(CountUnderTrash("DeathEffectZombie"), 1);
    Frames(100);
    ASSERT_TRUE(go);  // lies still for a while
    EXPECT_TRUE(victim->helper()->ragdolled());  // a dead figure never gets up
    Frames(60);
    EXPECT_FALSE(go) << "removed three seconds after death";
}

TEST_F(ControllerTest, BittenCopStopsCountingAtTheBite) {
    Play();
    Hollin::Map* map = HLBehaviour::GAME->map();
    ASSERT_FALSE(map->cops().empty());
    size_t before = map->cops().size();
    Controller* cop = map->cops().front()->GetComponent<Controller>();
    ASSERT_NE(cop, nullptr);
    ASSERT_TRUE(cop->GetIsCop());
    cop->Die();
    EXPECT_EQ(map->cops().size(), before - 1);
    EXPECT_TRUE(cop->isInfected);
}

TEST_F(ControllerTest, LeaderTakesPreyOnlyWithinReachAndBitesIt) {
    struct Case {
        float distance;
        bool bitten;
    };
    for (Case k : {Case{1.8f, false}, Case{1.7f, true}}) {
        SCOPED_TRACE(k.distance);
        Play();
        Controller* leader = Leader();
        Controller* prey = AnyCivilian();
        ASSERT_NE(leader, nullptr);
        ASSERT_NE(prey, nullptr);
        Frames(110);
        // The prey stands still in front of the leader, the only target in the horde's list.
        prey->ai()->Stop();
        prey->ai()->SetEnabled(false);
        prey->body()->SetIsKinematic(true);
        prey->transform()->SetPosition(leader->transform()->position() + leader->transform()->forward() * k.distance);
        auto& targets = HLBehaviour::PLAYER->checker->targets;
        targets.clear();
        targets.emplace_back(prey->transform());
        Frames(40);  // more than one search interval
        EXPECT_EQ(prey->isInfected, k.bitten);
        if (k.bitten) { EXPECT_EQ(leader->prey(), nullptr); }  // dropped after the bite
    }
}

TEST_F(ControllerTest, RollerAndGiantSwitchClassWideSpeeds) {
    Play();
    Controller* leader = Leader();
    ASSERT_NE(leader, nullptr);
    struct Case {
        bool roller;
        float speed, run, hunt, animSpeed;
    };
    for (Case k : {Case{true, 9, 9, 12, 1.25f}, Case{false, 6, 6, 9, 1.0f}}) {
        leader->SetDog(k.roller);
        EXPECT_FLOAT_EQ(Controller::SPEED, k.speed);
        EXPECT_FLOAT_EQ(Hollin::AIController::RUN_SPEED, k.run);
        EXPECT_FLOAT_EQ(Hollin::AIController::HUNT_SPEED, k.hunt);
        EXPECT_FLOAT_EQ(leader->animator()->speed, k.animSpeed);
        float runAnim = leader->animator()->GetFloat("RunAnim");
        if (k.roller)
            EXPECT_FLOAT_EQ(runAnim, 7);
        else
            EXPECT_TRUE(runAnim >= 0 && runAnim <= 1) << runAnim;
    }

    // The giant while the leader's growth to 1.5 still runs: the growth ends at once, then the
    // growth to 4 starts.
    leader->SetGiant();
    EXPECT_NEAR(leader->transform()->localScale().x, 1.5f, 1e-4f);
    EXPECT_FLOAT_EQ(Controller::SPEED, 9);
    EXPECT_FLOAT_EQ(Controller::CHECK_FLOOR_DISTANCE, 2);
    EXPECT_TRUE(leader->GetGiant());
    EXPECT_FLOAT_EQ(leader->animator()->speed, 0.85f);
    Frames(110);
    EXPECT_NEAR(leader->transform()->localScale().x, 4.0f, 1e-3f);
    // The giant leader cannot die.
    leader->Die();
    EXPECT_TRUE(leader->isAlive);
}

TEST_F(ControllerTest, ZombieJumpsAtALedgeAndLandsAgain) {
    Play();
    Controller* leader = Leader();
    ASSERT_NE(leader, nullptr);
    SendPreyAway();  // a chase would carry the leader off to wherever its prey walked
    Frames(110);
    ASSERT_TRUE(leader->GetIsGrounded());
    int jumps = CountUnderTrash("JumpEffect");
    int impacts = CountUnderTrash("JumpImpactEffect");
    // Lifted well above the ground: the next step finds no ground under the feet.
    leader->body()->SetPosition(leader->transform()->position() + Vector3(0, 4, 0));
    Frames(1);
    EXPECT_TRUE(leader->IsFalling());
    EXPECT_TRUE(leader->animator()->GetBool("Falling"));
    EXPECT_EQ(CountUnderTrash("JumpEffect"), jumps + 1);
    float variant = leader->animator()->GetFloat("JumpAnim");
    EXPECT_TRUE(variant == 0 || variant == 1) << variant;
    EXPECT_GT(leader->body()->velocity().y, 0.5f);  // the leader hops straight up
    int frames = 0;
    while (leader->IsFalling() && frames < 300) {
        Frames(1);
        ++frames;
    }
    EXPECT_FALSE(leader->IsFalling());
    EXPECT_FALSE(leader->animator()->GetBool("Falling"));
    EXPECT_EQ(CountUnderTrash("JumpImpactEffect"), impacts + 1);
    EXPECT_EQ(CountUnderTrash("JumpEffect"), jumps + 1);  // one jump per fall
}

TEST_F(ControllerTest, SlowFallBoundsOnlyTheVerticalSpeedAndJumpBackHopsBackward) {
    Play();
    Controller* leader = Leader();
    ASSERT_NE(leader, nullptr);
    SendPreyAway();
    Frames(110);
    Rigidbody* body = leader->body();
    struct Case {
        Vector3 in, out;
    };
    for (Case k : {Case{{1, -100, 2}, {1, -70, 2}}, Case{{0, 80, 0}, {0, 70, 0}}, Case{{3, -20, 0}, {3, -20, 0}}}) {
        body->SetVelocity(k.in);
        leader->SlowFall();
        Vector3 v = body->velocity();
        EXPECT_NEAR(v.x, k.out.x, 1e-4f);
        EXPECT_NEAR(v.y, k.out.y, 1e-4f);
        EXPECT_NEAR(v.z, k.out.z, 1e-4f);
    }
    body->SetVelocity(Vector3::zero());
    Frames(20);
    Vector3 back = -leader->transform()->forward();
    leader->JumpBack();
    Frames(1);
    Vector3 v = body->velocity();
    EXPECT_GT(v.y, 0.5f);
    EXPECT_GT(Vector3::Dot(Vector3(v.x, 0, v.z), back), 0.1f);
}

}  // namespace

// The level's first leader never lived: from the first frame of a level start (the game's first, and
// the next level's after a win) it is a green king in its idle stance, not a beige figure writhing.
TEST_F(ControllerTest, TheFirstLeaderIsGreenAndPosedFromTheLevelsFirstFrame) {
    StartEngine();
    SceneLoader::Load("Scenes/Game");
    auto expectGreenKing = [&](const std::string& when) {
        SCOPED_TRACE(when);
        Controller* leader = Leader();
        ASSERT_NE(leader, nullptr);
        const Color c = leader->mesh->EffectiveColor();
        EXPECT_GT(c.g, 0.85f);
        EXPECT_LT(c.r, 0.15f);
        EXPECT_LT(c.b, 0.15f);
        EXPECT_FALSE(leader->animator()->IsInState("Agony"));
    };
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        expectGreenKing("game start, frame " + std::to_string(i + 1));
    }
    HLBehaviour::GAME->SetState(Game::States::Win);
    HLBehaviour::GAME->SetState(Game::States::Home);
    expectGreenKing("next level, before its first frame");
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        expectGreenKing("next level, frame " + std::to_string(i + 1));
    }
}

// A follower made leader keeps the zombie colour it has: no flash back to the living colour.
TEST_F(ControllerTest, AFollowerMadeLeaderKeepsItsColour) {
    Play();
    Controller* follower = AnyCivilian();
    ASSERT_NE(follower, nullptr);
    follower->Zombify(false);
    Frames(110);  // the fade is over, and both are past the two seconds in which they cannot die
    const Color green = follower->mesh->EffectiveColor();
    ASSERT_GT(green.g, 0.85f);
    Controller* old = Leader();
    old->Die();
    ASSERT_EQ(Leader(), follower);
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        const Color c = follower->mesh->EffectiveColor();
        EXPECT_NEAR(c.r, green.r, 1e-5f) << "frame " << i;
        EXPECT_NEAR(c.g, green.g, 1e-5f) << "frame " << i;
        EXPECT_NEAR(c.b, green.b, 1e-5f) << "frame " << i;
    }
}

// A figure knocked down while its agent is still looking for the mesh (after a jump, a climb, a step
// off a wall) lies and gets up as a ragdoll alone: the search does not put the agent back in charge of
// a body that is down, which would move it, and could leave it dynamic with its collider off to fall
// through the floor.
TEST_F(ControllerTest, AKnockedDownFollowerStaysDownUntilItHasStoodUp) {
    Play();
    Controller* follower = AnyCivilian();
    ASSERT_NE(follower, nullptr);
    follower->Zombify(false);
    SendPreyAway();  // no cop shoots the leader meanwhile
    Frames(110);
    NavMeshAgent* agent = follower->GetComponent<NavMeshAgent>();
    ASSERT_TRUE(agent->enabled());
    // Up in the air, off the mesh: the agent's search finds nothing near and keeps widening.
    follower->ai()->Stop();
    const Vector3 up = follower->transform()->position() + Vector3(0, 2.5f, 0);
    follower->transform()->SetPosition(up);
    follower->body()->SetPosition(up);
    follower->ai()->LaunchAI(0.25f);
    ASSERT_FALSE(agent->enabled());
    follower->Ragdoll(false);
    int frames = 0;
    for (; follower->helper()->ragdolled() && frames < 300; ++frames) {
        Frames(1);
        if (!follower->helper()->ragdolled()) break;
        ASSERT_FALSE(agent->enabled()) << "frame " << frames << ": the agent took over a body that is down";
        ASSERT_TRUE(follower->body()->isKinematic()) << "frame " << frames;
    }
    ASSERT_FALSE(follower->helper()->ragdolled()) << "never stood up";
    Frames(5);
    EXPECT_TRUE(agent->enabled());  // back on the mesh once up
    EXPECT_TRUE(follower->GetComponent<Collider>()->enabled());
}
