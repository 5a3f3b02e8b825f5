// The camera rig on a small scene built in code: a rig object with a position and a look-at
// constraint, a player whose horde container sets the range, and target points to follow.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/core/GlobalState.h"
#include "game/core/HLBehaviour.h"
#include "game/level/Cam.h"
#include "game/level/Player.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/LookAtConstraint.h"
#include "platform/animation/PositionConstraint.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/TweenSystem.h"
#include "tests/support/TestSupport.h"

using namespace platform;
using namespace Hollin;

namespace {

// 50 frames make one second, so a glide of 2 seconds spans 100 frames and moves the weights by
// 0.01 a frame.
constexpr float kFrame = 0.02f;
constexpr float kTol = 1e-3f;

::testing::AssertionResult Near(const Vector3& got, const Vector3& want, float tol = kTol) {
    if (Vector3::Distance(got, want) <= tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

// Holds a bare engine with one inactive player and one rig. Tests call the rig's methods directly,
// step the engine with Frames, then read the result from the two constraints and the rig's
// transform. Horde size reaches the rig only through the number of children under zombiesParent.
class RigTest : public ::testing::Test {
protected:
    // Collects errors over a whole test, so counts and indices into Errors() include those of
    // earlier steps in the same test.
    test_support::LogCapture log;
    std::unique_ptr<Engine> engine;
    Player* player = nullptr;
    Cam* cam = nullptr;
    PositionConstraint* position = nullptr;
    LookAtConstraint* aim = nullptr;

    void SetUp() override {
        // The same reset runs again in TearDown once the engine is gone, so a test neither
        // inherits nor leaves behind global state.
        ResetGlobalState();
        engine = std::make_unique<Engine>();
        InstallTweens(*engine);
        InstallAnimation(*engine);
        // The player only supplies the horde's range here; its own lifecycle does not run.
        GameObject* p = GameObject::Create("Player");
        // Must come before AddComponent; in the other order the Player would be added to an active
        // object.
        p->SetActive(false);
        player = p->AddComponent<Player>();
        player->zombiesParent = GameObject::Create("Horde")->transform();
        HLBehaviour::PLAYER = player;

        // A rig as a fresh scene gives it: constraints without sources.
        GameObject* rig = GameObject::Create("Rig");
        position = rig->AddComponent<PositionConstraint>();
        aim = rig->AddComponent<LookAtConstraint>();
        cam = rig->AddComponent<Cam>();
        // The constraints are handed over here, before the first frame runs and before a test
        // calls Follow.
        cam->constraint = position;
        cam->lookat = aim;
    }
    void TearDown() override {
        engine.reset();
        ResetGlobalState();
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(kFrame);
    }
    Transform* Point(const std::string& name, const Vector3& at) {
        Transform* t = GameObject::Create(name)->transform();
        t->SetPosition(at);
        return t;
    }
    // Only adds members: a count below the current one changes nothing, so sizes within a test
    // have to ascend.
    void SetHordeSize(int n) {
        while (player->zombiesParent->childCount() < n) GameObject::Create("Member", player->zombiesParent.get());
    }
    Vector3 RigPosition() const { return cam->transform()->position(); }

    // Both constraints carry the same pair of sources throughout.
    void ExpectSources(Transform* s0, float w0, Transform* s1, float w1, const std::string& when) {
        for (Constraint* c : {static_cast<Constraint*>(position), static_cast<Constraint*>(aim)}) {
            SCOPED_TRACE(when + " on " + c->GetType().name);
            ASSERT_EQ(c->sourceCount(), 2);
            EXPECT_EQ(c->GetSource(0).sourceTransform.get(), s0);
            EXPECT_NEAR(c->GetSource(0).weight, w0, 1e-4f);
            EXPECT_EQ(c->GetSource(1).sourceTransform.get(), s1);
            EXPECT_NEAR(c->GetSource(1).weight, w1, 1e-4f);
        }
    }
};

// Range 1: k = 1 / 4.25 + 0.75.
const Vector3 kOffsetRange1{0, 5.912f, 7.882f};

TEST_F(RigTest, FollowWithoutTimingSwitchesAtTheNextStepAndSlotsAlternate) {
    Transform* a = Point("A", {10, 0, 0});
    Transform* b = Point("B", {-10, 0, 20});
    Transform* c = Point("C", {0, 3, -5});

    // The flag tells which slot the next Follow fills: true means slot 0, false slot 1. It starts
    // true, and each Follow flips it, so a goes to slot 0, b to slot 1 and c to slot 0 again,
    // replacing a.
    EXPECT_TRUE(cam->changeTarget());
    cam->Follow(a, 0);
    EXPECT_FALSE(cam->changeTarget());
    Frames(1);
    ExpectSources(a, 1, nullptr, 0, "first follow");
    EXPECT_TRUE(Near(RigPosition(), a->position() + kOffsetRange1));

    cam->Follow(b, 0);
    EXPECT_TRUE(cam->changeTarget());
    // The new target reaches the constraints with the first animation step, not before.
    ExpectSources(a, 1, nullptr, 0, "before the step");
    Frames(1);
    // The former target keeps its slot at weight 0 until a later Follow needs that slot.
    ExpectSources(a, 0, b, 1, "second follow");
    EXPECT_TRUE(Near(RigPosition(), b->position() + kOffsetRange1));

    cam->Follow(c, 0);
    Frames(1);
    ExpectSources(c, 1, b, 0, "third follow");
    EXPECT_TRUE(Near(RigPosition(), c->position() + kOffsetRange1));

    // The rig turns toward what it follows.
    Frames(1);
    // With the rig resting at c plus the offset, this direction is the offset reversed and
    // normalised, about (0, -0.6, -0.8).
    Vector3 toTarget = (c->position() - RigPosition()).Normalized();
    EXPECT_TRUE(Near(cam->transform()->forward(), toTarget));
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(RigTest, GlideCrossFadesTheWeightsLinearly) {
    Transform* a = Point("A", {0, 0, 0});
    Transform* b = Point("B", {20, 0, 0});
    cam->Follow(a, 0);
    Frames(1);
    cam->Follow(b, 2);

    struct Row {
        int frames;  // frames run since the glide started
        float w0, w1;
    };
    // The second weight is frames * 0.02 / 2: 25 frames are 0.5 of 2 seconds, giving 0.25 and a
    // rig x of 20 * 0.25 = 5. Rows 1 and 99 show that the first frame already counts and that the
    // fade is complete at frame 100, not before.
    const Row rows[] = {{1, 0.99f, 0.01f}, {25, 0.75f, 0.25f}, {50, 0.5f, 0.5f}, {99, 0.01f, 0.99f}, {100, 0, 1}};
    int run = 0;
    for (const Row& r : rows) {
        // Rows count from the start of the glide, so only the difference to the previous row is
        // run.
        Frames(r.frames - run);
        run = r.frames;
        ExpectSources(a, r.w0, b, r.w1, "after " + std::to_string(r.frames) + " frames");
        // The rig sits on the weighted blend of the two targets, plus the offset.
        EXPECT_TRUE(Near(RigPosition(), Vector3(20 * r.w1, 0, 0) + kOffsetRange1)) << r.frames << " frames";
    }
    Frames(10);
    ExpectSources(a, 0, b, 1, "after the glide");
}

TEST_F(RigTest, FollowDuringAGlideStartsFromTheWeightsReached) {
    Transform* a = Point("A", {0, 0, 0});
    Transform* b = Point("B", {20, 0, 0});
    Transform* c = Point("C", {0, 0, 20});
    cam->Follow(a, 0);
    Frames(1);
    cam->Follow(b, 6);
    // 150 frames are 3 of the 6 seconds, which leaves both weights at 0.5 and 3 seconds of this
    // glide still to go.
    Frames(150);
    ExpectSources(a, 0.5f, b, 0.5f, "half way");

    // Slot 0 takes the new target; from (0.5, 0.5) the weights go to (1, 0) over 2 seconds, and the
    // interrupted glide, which would have run 1 second longer, no longer writes.
    cam->Follow(c, 2);
    // One of 2 seconds: slot 0 is half way from 0.5 to 1, at 0.75, and slot 1 half way from 0.5 to
    // 0, at 0.25.
    Frames(50);
    ExpectSources(c, 0.75f, b, 0.25f, "half way into the second glide");
    for (Constraint* k : {static_cast<Constraint*>(position), static_cast<Constraint*>(aim)})
        EXPECT_NEAR(k->GetSource(0).weight + k->GetSource(1).weight, 1, 1e-5f);
    Frames(50);
    ExpectSources(c, 1, b, 0, "end");
    // The first glide had 50 frames left when the second ended; 60 go past its end, so a late
    // write from it would show in the weights.
    Frames(60);
    ExpectSources(c, 1, b, 0, "past the end of the interrupted glide");
    EXPECT_TRUE(Near(RigPosition(), c->position() + kOffsetRange1));
}

TEST_F(RigTest, OffsetGrowsWithTheHordesRange) {
    struct Row {
        int members;
        float y, z;
    };
    // The rows fit (0, 6, 8) * (range / 4.25 + 0.75), with range = members / 15 held between 1 and
    // 5. For 30 members the range is 2 and the factor 1.2206, giving 7.324 and 9.765; 200 members
    // give the same as 75.
    const Row rows[] = {{1, 5.912f, 7.882f},   {10, 5.912f, 7.882f},   {15, 5.912f, 7.882f},  {30, 7.324f, 9.765f},
                        {45, 8.735f, 11.647f}, {75, 11.559f, 15.412f}, {200, 11.559f, 15.412f}};
    Transform* leader = Point("Leader", {3, 0, 3});
    cam->Follow(leader, 0);
    Frames(1);
    float lastDistance = 0;
    for (const Row& r : rows) {
        SetHordeSize(r.members);
        // Writes the new offset to the constraint at once, while the rig itself moves there with
        // the next frame.
        cam->SetOffset();
        EXPECT_TRUE(Near(position->translationOffset, {0, r.y, r.z})) << r.members << " members";
        Frames(1);
        float d = Vector3::Distance(RigPosition(), leader->position());
        // Equal distances are allowed because the range stays flat at both ends of the table.
        EXPECT_GE(d, lastDistance - kTol) << r.members << " members";
        lastDistance = d;
    }
    EXPECT_NEAR(lastDistance, Vector3(0, 11.559f, 15.412f).Magnitude(), kTol);
}

TEST_F(RigTest, FollowRecomputesTheOffset) {
    SetHordeSize(30);
    // No SetOffset call and no frame here: Follow alone must bring the offset up to date with the
    // 30 members.
    cam->Follow(Point("A", {}), 0);
    EXPECT_TRUE(Near(position->translationOffset, {0, 7.324f, 9.765f}));
}

TEST_F(RigTest, PauseStopsPositionFollowingUntilLaunch) {
    Transform* a = Point("A", {0, 0, 0});
    cam->Follow(a, 0);
    Frames(1);
    Vector3 before = RigPosition();

    cam->Pause();
    EXPECT_FALSE(position->enabled());
    a->SetPosition({5, 0, 0});
    // The target has moved 5 units, so a constraint still at work would have dragged the rig
    // along.
    Frames(3);
    EXPECT_TRUE(Near(RigPosition(), before));

    cam->Launch();
    EXPECT_TRUE(position->enabled());
    // One frame is enough to catch up: the rig jumps to the moved target without a glide.
    Frames(1);
    EXPECT_TRUE(Near(RigPosition(), a->position() + kOffsetRange1));
}

TEST_F(RigTest, ResetKeepsTheRigAsItIs) {
    Transform* a = Point("A", {1, 0, 1});
    cam->Follow(a, 0);
    Frames(1);
    cam->Reset();
    Frames(1);
    // Still false, so the next Follow would fill slot 1 and leave a in slot 0.
    EXPECT_FALSE(cam->changeTarget());
    ExpectSources(a, 1, nullptr, 0, "after reset");
}

TEST_F(RigTest, BadSetupIsReportedAndSkipped) {
    Transform* a = Point("A", {});
    // A negative timing is refused and the follow happens at once.
    cam->Follow(a, -1);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].text.find("timing"), std::string::npos);
    Frames(1);
    ExpectSources(a, 1, nullptr, 0, "after a negative timing");

    // A rig without constraints names what is missing and does nothing else.
    cam->constraint = nullptr;
    cam->lookat = nullptr;
    cam->Follow(a, 0);
    cam->SetOffset();
    cam->Pause();
    cam->Launch();
    Frames(1);
    auto errors = log.Errors();
    // One error comes from the negative timing above, so the four calls and the frame add just
    // two, one for each absent constraint. The ASSERT also guards the indexing below.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[1].text.find("no position constraint"), std::string::npos);
    EXPECT_NE(errors[2].text.find("no look-at constraint"), std::string::npos);
    EXPECT_NE(errors[1].text.find("Rig"), std::string::npos);
}

TEST_F(RigTest, ATargetDestroyedMidGlideDoesNotStopTheRig) {
    Transform* a = Point("A", {0, 0, 0});
    Transform* b = Point("B", {20, 0, 0});
    cam->Follow(a, 0);
    Frames(1);
    cam->Follow(b, 2);
    Frames(10);
    // Happens at frame 10 of 100, so the glide goes on for ten more frames with a dead source in
    // slot 1.
    Engine::ActiveScene().DestroyImmediate(b->gameObject());
    Frames(10);
    // The next leader is followed as usual; the dead source only keeps its slot.
    Transform* c = Point("C", {0, 0, 20});
    cam->Follow(c, 0);
    Frames(1);
    // This is the third Follow, so c takes slot 0 from a, and the destroyed b stays in slot 1 with
    // its weight brought to 0.
    EXPECT_EQ(position->GetSource(0).sourceTransform.get(), c);
    EXPECT_NEAR(position->GetSource(0).weight, 1, 1e-4f);
    EXPECT_NEAR(position->GetSource(1).weight, 0, 1e-4f);
    EXPECT_TRUE(Near(RigPosition(), c->position() + kOffsetRange1));
    EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
