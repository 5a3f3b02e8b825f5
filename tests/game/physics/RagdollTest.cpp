/*
 * Checks how a figure changes between animation and ragdoll physics, first on a two-bone figure
 * built in code, then on the game's own civilians. The small figure isolates the switching of
 * bodies and colliders, the push away from a target and the restoring of joint anchors. The
 * recovery tests load the game scene, knock a figure down and follow its helper from ragdolled
 * through blendToAnim to animated. The engine has to be started before any object is created or
 * looked up. Time passes only through Frames, so every wait is a number of frames, and some tests
 * set the global time scale to zero to show that the timers stop with the game.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/Player.h"
#include "game/physics/RagdollBehaviour.h"
#include "game/physics/RagdollHelper.h"
#include "game/physics/UpdateRagdollAnchors.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/CharacterJoint.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "tests/game/GameFixture.h"

namespace {

using namespace platform;
using Hollin::Controller;
using Hollin::HLBehaviour;
using Hollin::RagdollBehaviour;
using Hollin::RagdollHelper;
using Hollin::UpdateRagdollAnchors;

// Compares each axis on its own, so a failure shows which one is off; eps bounds each component,
// not the distance.
void ExpectNear(const Vector3& a, const Vector3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class RagdollTest : public game_test::GameFixture {
protected:
    void Engine() {
        StartEngine();
    }

    // A small figure built in code: a dynamic root with its capsule, a model with two bones joined
    // (the lower one with an auto-configured connected anchor), all bones animated.
    struct Figure {
        // Plain pointers into the scene; nothing in these tests deletes them.
        GameObject* root;
        Rigidbody* rootBody;
        CapsuleCollider* rootCollider;
        GameObject* model;
        Rigidbody* hips;
        Rigidbody* leg;
        CharacterJoint* joint;
        RagdollBehaviour* ragdoll;
        UpdateRagdollAnchors* anchors;
    };
    // Needs a started engine. With the root at y = 5, the hips sit at 6 and the leg at 5.6 in the
    // world.
    Figure Build() {
        Figure f{};
        f.root = GameObject::Create("Figure");
        f.root->transform()->SetPosition({0, 5, 0});
        f.model = GameObject::Create("Model", f.root->transform());
        GameObject* hips = GameObject::Create("Hips", f.model->transform());
        hips->transform()->SetLocalPosition({0, 1, 0});
        f.hips = hips->AddComponent<Rigidbody>();
        // Both bones begin as they are while animated: kinematic, without gravity, colliders off.
        // Enabling the ragdoll has to reverse all three, so the checks cannot pass on the starting
        // values.
        f.hips->SetIsKinematic(true);
        f.hips->SetUseGravity(false);
        hips->AddComponent<BoxCollider>()->SetEnabled(false);
        GameObject* leg = GameObject::Create("Leg", hips->transform());
        leg->transform()->SetLocalPosition({0, -0.4f, 0});
        f.leg = leg->AddComponent<Rigidbody>();
        f.leg->SetIsKinematic(true);
        f.leg->SetUseGravity(false);
        leg->AddComponent<BoxCollider>()->SetEnabled(false);
        f.joint = leg->AddComponent<CharacterJoint>();
        f.joint->SetConnectedBody(f.hips);
        // The anchor is 0.1 above the leg's origin, which is 0.4 below the hips, so from the hips
        // it lies at 0.1 - 0.4 = -0.3. The anchor test expects this value.
        f.joint->SetAnchor({0, 0.1f, 0});
        // Components of the root last: they look at the finished model when created.
        f.rootBody = f.root->AddComponent<Rigidbody>();
        f.rootBody->SetIsKinematic(true);
        f.rootCollider = f.root->AddComponent<CapsuleCollider>();
        f.rootCollider->SetEnabled(false);
        f.ragdoll = f.root->AddComponent<RagdollBehaviour>();
        f.ragdoll->hips = hips->transform();
        f.anchors = f.root->AddComponent<UpdateRagdollAnchors>();
        return f;
    }
};

TEST_F(RagdollTest, EnableStopAndResetSwitchTheBones) {
    Engine();
    Figure f = Build();
    ASSERT_EQ(f.ragdoll->GetRigidbodies().size(), 2u);  // the bones only, not the movement body
    ASSERT_EQ(f.ragdoll->colliders().size(), 2u);

    struct Case {
        bool hasVelocity;
        float keptSpeed;
    };
    // The flag decides whether bones keep their motion: the leg's speed of 3 drops to 0 with false
    // and stays 3 with true.
    for (Case k : {Case{false, 0.0f}, Case{true, 3.0f}}) {
        SCOPED_TRACE(k.hasVelocity);
        f.ragdoll->Reset();
        // Enabled once beforehand so that the leg is already a dynamic body when it is given its
        // speed; the second call is the one under test.
        f.ragdoll->EnableRagdoll(nullptr, true);
        f.leg->SetVelocity({3, 0, 0});  // a bone in motion
        EXPECT_EQ(f.ragdoll->EnableRagdoll(nullptr, k.hasVelocity), f.hips->transform());
        EXPECT_TRUE(f.ragdoll->active());
        for (const auto& b : f.ragdoll->GetRigidbodies()) {
            EXPECT_FALSE(b->isKinematic());
            EXPECT_TRUE(b->useGravity());
            EXPECT_EQ(b->interpolation(),
                      k.hasVelocity ? RigidbodyInterpolation::Interpolate : RigidbodyInterpolation::None);
        }
        EXPECT_NEAR(f.leg->velocity().x, k.keptSpeed, 1e-4f);
        for (const auto& c : f.ragdoll->colliders()) EXPECT_TRUE(c->enabled());
    }

    Frames(10);  // the bones fall
    // Remembered rather than assumed, because the test only requires that StopRagdoll leaves this
    // setting as it found it.
    bool rootKinematic = f.rootBody->isKinematic();
    f.ragdoll->StopRagdoll();
    for (const auto& b : f.ragdoll->GetRigidbodies()) {
        EXPECT_TRUE(b->isKinematic());
        EXPECT_FALSE(b->useGravity());
        ExpectNear(b->velocity(), Vector3::zero());
    }
    for (const auto& c : f.ragdoll->colliders()) EXPECT_FALSE(c->enabled());
    EXPECT_TRUE(f.ragdoll->active());  // frozen, but not handed back yet
    EXPECT_EQ(f.rootBody->isKinematic(), rootKinematic);  // the movement body is not handed control

    // The Reset calls in the loop have already run on this root, so its body, capsule and model
    // are put out of place again. Otherwise the checks below could pass without this Reset doing
    // anything.
    f.rootBody->SetIsKinematic(true);
    f.rootCollider->SetEnabled(false);
    f.model->transform()->SetLocalRotation(Quaternion::Euler(80, 10, 0));
    f.ragdoll->Reset();
    EXPECT_FALSE(f.ragdoll->active());
    EXPECT_FALSE(f.rootBody->isKinematic());
    EXPECT_TRUE(f.rootBody->useGravity());
    EXPECT_TRUE(f.rootCollider->enabled());
    EXPECT_FLOAT_EQ(Quaternion::Angle(f.model->transform()->localRotation(), Quaternion::identity()), 0);
}

TEST_F(RagdollTest, AtRestWithATargetTheHipsArePushedAway) {
    Engine();
    Figure f = Build();
    GameObject* target = GameObject::Create("Car");
    // The car is at x = -3 and the figure at x = 0, so away from it means +x. The ragdoll has
    // gravity on, so an upward speed after one frame must come from the push.
    target->transform()->SetPosition({-3, 5, 0});
    f.ragdoll->EnableRagdoll(target->transform(), false);
    Frames(1);
    EXPECT_GT(f.hips->velocity().x, 0.1f);  // away from the car, toward +x
    EXPECT_GT(f.hips->velocity().y, 0.0f);
}

TEST_F(RagdollTest, AnchorsAreCapturedAndWrittenBack) {
    Engine();
    Figure f = Build();
    const auto& children = f.anchors->children();
    ASSERT_EQ(children.size(), 4u);  // root, model, hips, leg
    // The captured lists run in parallel, parents before children, so the same index finds the leg
    // and its two anchors.
    size_t legIndex = 3;
    ASSERT_EQ(children[legIndex].get(), f.leg->transform());
    // The auto-configured connected anchor: the leg's anchor seen from the hips.
    ExpectNear(f.anchors->connectedAnchors()[legIndex], Vector3(0, -0.3f, 0));
    ExpectNear(f.anchors->anchors()[legIndex], Vector3(0, 0.1f, 0));
    ExpectNear(f.anchors->anchors()[0], Vector3::zero());  // no joint: left zero

    // Untouched joints stay as they are.
    f.anchors->SettupAnchors();
    ExpectNear(f.joint->anchor(), Vector3(0, 0.1f, 0));
    ExpectNear(f.joint->connectedAnchor(), Vector3(0, -0.3f, 0));

    // Changed (as a growth re-derives them), they get the captured values back.
    f.root->transform()->SetLocalScale({4, 4, 4});
    // Both values are four times the captured ones, 0.1 to 0.4 and -0.3 to -1.2, matching the new
    // root scale. The originals are expected back although the root stays scaled.
    f.joint->SetAnchor({0, 0.4f, 0});
    f.joint->SetConnectedAnchor({0, -1.2f, 0});
    Frames(2);
    f.anchors->SettupAnchors();
    ExpectNear(f.joint->anchor(), Vector3(0, 0.1f, 0));
    ExpectNear(f.joint->connectedAnchor(), Vector3(0, -0.3f, 0));
}

// ---- the recovery, on the game's own figures -------------------------------------------------------

class RecoveryTest : public RagdollTest {
protected:
    void Play() {
        Engine();
        SceneLoader::Load("Scenes/Game");
        Frames(3);
        HLBehaviour::GAME->SetState(Hollin::Game::States::Playing);
        Frames(2);
    }
    // Takes the first living figure that is neither zombie, infected nor cop. Answers null when
    // there is none, so callers assert before using it.
    Controller* AnyCivilian() const {
        for (GameObject* root : engine->scene().GetRootGameObjects())
            for (Controller* c : root->transform()->GetComponentsInChildren<Controller>())
                if (!c->isZombie && !c->isInfected && !c->GetIsCop() && c->isAlive) return c;
        return nullptr;
    }
};

TEST_F(RecoveryTest, StandUpFollowsHowTheBodyLies) {
    struct Case {
        Vector3 hipsForward;
        const char* state;
    };
    // Hips facing up mean the body lies on its back. Facing sideways, with a y of exactly 0,
    // already counts as front, as does facing down.
    for (Case k : {Case{{0, 1, 0}, "ZombieStandUpBack"}, Case{{1, 0, 0}, "ZombieStandUpFront"},
                   Case{{0, -1, 0}, "ZombieStandUpFront"}}) {
        SCOPED_TRACE(k.state);
        // Each case starts the game anew, so the figure has to be looked up again and no pointer
        // is carried over.
        Play();
        Controller* c = AnyCivilian();
        ASSERT_NE(c, nullptr);
        c->Ragdoll(false);
        RagdollHelper* helper = c->helper();
        ASSERT_EQ(helper->state(), RagdollHelper::RagdollState::ragdolled);
        // The up vector must not be parallel to the forward one, or the rotation is undefined: z
        // serves for the vertical cases, y for the sideways one.
        Vector3 up = std::abs(k.hipsForward.y) > 0.5f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
        helper->hips->SetRotation(Quaternion::LookRotation(k.hipsForward, up));
        // Called directly with no frame in between, so physics cannot turn the hips out of the
        // pose just set.
        helper->GetUp();
        EXPECT_EQ(helper->state(), RagdollHelper::RagdollState::blendToAnim);
        EXPECT_TRUE(c->animator()->IsInState(k.state)) << c->animator()->GetCurrentStateName();
        EXPECT_TRUE(c->animator()->enabled());
    }
}

TEST_F(RecoveryTest, FallenBodyGetsUpOnTheGroundAndHandsBackControl) {
    Play();
    Controller* c = AnyCivilian();
    ASSERT_NE(c, nullptr);
    RagdollHelper* helper = c->helper();
    Frames(20);
    c->Ragdoll(false);  // knocked down, not infected: stays a civilian
    EXPECT_TRUE(helper->ragdolled());
    EXPECT_FALSE(c->enabled());

    // Frozen game: nothing advances.
    Time::timeScale = 0;
    // Far more than the 38 frames the get-up needs at the least, so staying down shows that its
    // timers follow the scaled time.
    Frames(100);
    EXPECT_EQ(helper->state(), RagdollHelper::RagdollState::ragdolled);
    Time::timeScale = 1;

    int frames = 0;
    // The limit turns a body that never settles into a failed assertion instead of an endless
    // loop.
    while (helper->state() == RagdollHelper::RagdollState::ragdolled && frames < 300) {
        Frames(1);
        ++frames;
    }
    ASSERT_EQ(helper->state(), RagdollHelper::RagdollState::blendToAnim);
    // The first ground check after more than 0.25 s, then 0.5 s until the get-up.
    EXPECT_GE(frames, 13 + 25);
    float start = helper->ragdollingEndTime;
    // The root stands where the hips lay.
    EXPECT_LT(Vector3::Distance(Vector3(c->transform()->position().x, 0, c->transform()->position().z),
                                Vector3(helper->hips->position().x, 0, helper->hips->position().z)),
              0.5f);

    // Time frozen during the blend: it does not advance.
    Time::timeScale = 0;
    // One second of frames, longer than the whole 0.6 s recovery, so a blend running on unscaled
    // time would be over by now.
    Frames(50);
    EXPECT_EQ(helper->state(), RagdollHelper::RagdollState::blendToAnim);
    Time::timeScale = 1;

    // The counter carries on from the first loop, so 600 limits both phases together.
    while (helper->state() == RagdollHelper::RagdollState::blendToAnim && frames < 600) {
        Frames(1);
        ++frames;
    }
    EXPECT_EQ(helper->state(), RagdollHelper::RagdollState::animated);
    // The frozen frames add nothing here, because Time::time stands still at a time scale of zero.
    // The tolerance is two and a half frames.
    EXPECT_NEAR(Time::time - start, 0.6f, 0.05f);  // 0.1 s of alignment and 0.5 s of blend
    EXPECT_TRUE(c->enabled());
    EXPECT_FALSE(c->isZombie);  // not infected: gets up as what it was
    EXPECT_TRUE(c->GetComponent<NavMeshAgent>()->enabled());
    for (const auto& b : c->GetComponent<RagdollBehaviour>()->GetRigidbodies()) EXPECT_TRUE(b->isKinematic());
}

TEST_F(RecoveryTest, DeadFigureNeverGetsUp) {
    Play();
    Controller* c = AnyCivilian();
    ASSERT_NE(c, nullptr);
    c->Zombify(false);
    Frames(110);
    c->Die();
    ASSERT_FALSE(c->isAlive);
    // That is 2.8 s, well past the 38 frames after which a living figure may rise. The figure is
    // held by a plain pointer, so a longer wait would read it after its removal.
    Frames(140);  // until just before its removal
    ASSERT_TRUE(c->helper());
    EXPECT_EQ(c->helper()->state(), RagdollHelper::RagdollState::ragdolled);
}

}  // namespace
