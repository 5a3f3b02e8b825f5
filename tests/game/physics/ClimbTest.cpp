#include <gtest/gtest.h>

#include <cmath>

#include "game/level/CharacterStat.h"
#include "platform/physics/Collider.h"
#include "tests/game/physics/ClimbFixture.h"

namespace climb_test {
namespace {

class ClimbTest : public ClimbFixture {
protected:
    // Frames until the figure climbs, at most `limit`; -1 when it never does.
    int FramesUntilClimbing(Controller* c, int limit) {
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (Climb(c)->IsClimbing()) return i;
        }
        return -1;
    }
    // Set down on the top of a west block: its position a quarter unit past the face (a little more
    // when it had pressed into the wall).
    static void ExpectOnTopPastTheFace(Controller* c) {
        const float x = c->transform()->position().x;
        EXPECT_LE(x, kWestBlocksFaceX - 0.25f + 0.01f);
        EXPECT_GT(x, kWestBlocksFaceX - 0.25f - 0.3f);
    }
};

TEST_F(ClimbTest, TheApproachAngleDecidesUpToSixtyDegreesFromSquare) {
    struct Case {
        float angle;
        bool climbs;
    };
    for (const Case& c : {Case{0, true}, Case{60, true}, Case{61, false}, Case{-61, false}, Case{-60, true}}) {
        SCOPED_TRACE("approach at " + std::to_string(c.angle) + " degrees");
        Play();
        LeaderAgainstWestBlock(kHigh5Z, c.angle);
        EXPECT_EQ(FramesUntilClimbing(Leader(), 12) > 0, c.climbs);
    }
}

TEST_F(ClimbTest, AWallTopMoreThanOneAndAHalfUnitsUpIsClimbed) {
    Play();
    Controller* leader = Leader();
    ClimbBehaviour* climb = Climb(leader);

    // 1.5 units up: the animation would last no time, so there is no climb at all.
    LeaderAgainstWestBlock(kLow15Z, 0);
    EXPECT_EQ(FramesUntilClimbing(leader, 15), -1);
    EXPECT_FALSE(AnimBool(leader, "Climbing"));

    // 1.6 units up: an ascent of 0.4 s whose animation flag is cleared after 0.025 s.
    LeaderAgainstWestBlock(kLow16Z, 0);
    ASSERT_GT(FramesUntilClimbing(leader, 6), 0);
    const float startX = leader->transform()->position().x;
    EXPECT_NEAR(climb->positionY(), 1.6f, 1e-4f);
    EXPECT_TRUE(AnimBool(leader, "Climbing"));
    EXPECT_TRUE(leader->characterStat()->IsBusy());
    EXPECT_TRUE(leader->IsBusy());
    EXPECT_TRUE(leader->GetComponent<Collider>()->isTrigger());
    EXPECT_FALSE(leader->body()->useGravity());
    Frames(2);
    EXPECT_FALSE(AnimBool(leader, "Climbing"));
    EXPECT_TRUE(climb->IsClimbing());
    int frames = 2;
    while (climb->IsClimbing() && frames < 40) {
        Frames(1);
        ++frames;
    }
    EXPECT_NEAR(frames * 0.02f, 0.4f, 0.021f);  // the ascent lasts 0.4 s, give or take the frame it starts in
    EXPECT_NEAR(leader->transform()->position().y, 1.6f, 1e-4f);
    ExpectOnTopPastTheFace(leader);
    EXPECT_LT(leader->transform()->position().x, startX - 0.25f);
    EXPECT_FALSE(leader->GetComponent<Collider>()->isTrigger());
    EXPECT_TRUE(leader->body()->useGravity());
}

TEST_F(ClimbTest, AFiveUnitWallTakesOneAndAQuarterSecondsAndEndsOnTheTop) {
    Play();
    Controller* leader = Leader();
    ClimbBehaviour* climb = Climb(leader);
    LeaderAgainstWestBlock(kHigh5Z, 20);
    ASSERT_GT(FramesUntilClimbing(leader, 6), 0);
    const Vector3 start = leader->transform()->position();
    const float speed = leader->speed();
    int clearedAt = -1, frames = 0;
    while (climb->IsClimbing() && frames < 100) {
        Frames(1);
        ++frames;
        if (clearedAt < 0 && !AnimBool(leader, "Climbing")) clearedAt = frames;
        if (frames == 2) {
            // Turned square to the wall (facing -x), though the stick still points 20 degrees off.
            EXPECT_NEAR(Vector3::Angle(leader->transform()->forward(), Vector3::left()), 0, 0.01f);
        }
        if (frames == 30) {
            // A steady 4 units per second.
            EXPECT_NEAR(leader->transform()->position().y, start.y + 29 * 0.02f * ClimbBehaviour::CLIMB_SPEED, 0.09f);
            EXPECT_EQ(leader->speed(), speed);  // busy: the controller neither steers nor checks the ground
        }
    }
    EXPECT_NEAR(frames * 0.02f, 1.25f, 0.021f);
    EXPECT_NEAR(clearedAt * 0.02f, 0.875f, 0.021f);
    EXPECT_NEAR(leader->transform()->position().y, 5.0f, 1e-4f);
    ExpectOnTopPastTheFace(leader);
    EXPECT_NEAR(leader->transform()->position().z, start.z, 1e-3f);
    // And stays there, standing on the top.
    Frames(25);
    EXPECT_NEAR(leader->transform()->position().y, 5.0f, 0.02f);
    EXPECT_FALSE(leader->IsFalling());
}

TEST_F(ClimbTest, OnlyZombiesClimbAndOnlyWhatIsMarkedClimbable) {
    enum class Who { Civilian, Cop, Follower, LeaderAtPlainWall };
    struct Case {
        Who who;
        const char* name;
        bool climbs;
    };
    for (const Case& c : {Case{Who::Civilian, "civilian", false}, Case{Who::Cop, "cop", false},
                          Case{Who::Follower, "follower", true}, Case{Who::LeaderAtPlainWall, "leader at a plain wall", false}}) {
        SCOPED_TRACE(c.name);
        Play();
        Controller* figure = nullptr;
        if (c.who == Who::LeaderAtPlainWall) {
            figure = Leader();
            const float radius = 0.3f * figure->transform()->localScale().x;
            Place(figure, {kPlainFaceX - radius + 0.02f, 0, kPlainZ}, 90);
            figure->Move(90);
        } else {
            figure = FirstFigure(c.who == Who::Cop);
            ASSERT_NE(figure, nullptr);
            if (c.who == Who::Follower) figure->Zombify(false);
            HoldAgainstWestBlock(figure, kHigh5Z);
        }
        const int frames = c.who == Who::LeaderAtPlainWall ? FramesUntilClimbing(figure, 10) : PressFrames(figure, 10);
        EXPECT_EQ(frames > 0, c.climbs);
        EXPECT_EQ(AnimBool(figure, "Climbing"), c.climbs);
    }
}

TEST_F(ClimbTest, AFollowerStopsWhileItClimbsAndWalksOnFromTheTop) {
    Play();
    Controller* follower = FirstFigure(false);
    follower->ai()->SetEnabled(true);  // sent away with its AI off
    follower->Zombify(false);
    AIController* ai = follower->ai();
    NavMeshAgent* agent = follower->GetComponent<NavMeshAgent>();
    HoldAgainstWestBlock(follower, kLow16Z);
    ASSERT_GT(PressFrames(follower, 6), 0);
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        EXPECT_FALSE(agent->enabled());  // stopped for the climb: nothing relaunches it meanwhile
    }
    while (Climb(follower)->IsClimbing()) Frames(1);
    EXPECT_NEAR(follower->transform()->position().y, 1.6f, 1e-3f);
    // Back on the mesh of the block's top (from where, its leader being down on the ground, it soon
    // leaps down again).
    bool resumedOnTop = false;
    for (int i = 0; i < 30 && !resumedOnTop; ++i) {
        Frames(1);
        resumedOnTop = ai->IsOnActiveNavMesh() && std::fabs(follower->transform()->position().y - 1.6f) < 0.1f;
    }
    EXPECT_TRUE(resumedOnTop);
}

TEST_F(ClimbTest, ASecondContactDuringAClimbChangesNothing) {
    Play();
    Controller* leader = Leader();
    LeaderAgainstWestBlock(kHigh5Z, 0);
    ASSERT_GT(FramesUntilClimbing(leader, 6), 0);
    Frames(10);
    const Vector3 offset = Climb(leader)->moveOffset();
    // Something else climbable in front of it now: the climb keeps its top and its direction.
    Place(leader, {kWestBlocksFaceX + 0.4f, leader->transform()->position().y, kLow16Z}, -90);
    Frames(5);
    EXPECT_TRUE(Climb(leader)->IsClimbing());
    EXPECT_NEAR(Climb(leader)->positionY(), 5.0f, 1e-3f);
    EXPECT_EQ(Climb(leader)->moveOffset(), offset);
}

TEST_F(ClimbTest, ACharacterNearTheTopAlreadyDoesNotClimb) {
    Play();
    Controller* leader = Leader();
    const float radius = 0.3f * leader->transform()->localScale().x;
    // Beside the five-unit wall at 4.75 (above nine tenths of it), falling.
    Place(leader, {kWestBlocksFaceX + radius - 0.02f, 4.75f, kHigh5Z}, -90);
    leader->Move(-90);
    EXPECT_EQ(FramesUntilClimbing(leader, 5), -1);
}

TEST_F(ClimbTest, TheLeaderLetsGoWhenTheStickPointsAwayFromTheWall) {
    struct Case {
        float awayFromWall;
        bool cut;
    };
    for (const Case& c : {Case{170, true}, Case{150, false}}) {
        SCOPED_TRACE("stick " + std::to_string(c.awayFromWall) + " degrees from the wall");
        Play();
        Controller* leader = Leader();
        ClimbBehaviour* climb = Climb(leader);
        LeaderAgainstWestBlock(kHigh5Z, 0);
        ASSERT_GT(FramesUntilClimbing(leader, 6), 0);
        Frames(10);
        const Vector3 before = leader->transform()->position();
        HLBehaviour::PLAYER->Move(-90 + c.awayFromWall);  // into the wall is heading -90
        Frames(1);
        EXPECT_EQ(climb->IsClimbing(), !c.cut);
        if (!c.cut) {
            while (climb->IsClimbing()) Frames(1);
            EXPECT_NEAR(leader->transform()->position().y, 5.0f, 1e-3f);
            continue;
        }
        const Vector3 after = leader->transform()->position();
        EXPECT_NEAR(after.x - before.x, 0.25f, 1e-3f);  // a quarter unit off the wall
        EXPECT_FALSE(AnimBool(leader, "Climbing"));
        EXPECT_TRUE(leader->animator()->IsInState("Jumps"));
        EXPECT_TRUE(leader->body()->useGravity());
        EXPECT_FALSE(leader->GetComponent<Collider>()->isTrigger());
        // The jump back carries it away from the wall, and the ascent never resumes.
        Frames(40);
        EXPECT_GT(leader->transform()->position().x, after.x + 0.3f);
        EXPECT_LT(leader->transform()->position().y, 4.0f);
        EXPECT_FALSE(climb->IsClimbing());
    }
}

TEST_F(ClimbTest, TheLeadersClimbFromLevelTwoOnWaitsForTheInterstitial) {
    for (int level : {1, 2}) {
        SCOPED_TRACE("level " + std::to_string(level));
        Play(level);
        LeaderAgainstWestBlock(kLow16Z, 0);
        ASSERT_GT(FramesUntilClimbing(Leader(), 6), 0);
        // The ads service shows nothing yet and calls back at once: the game runs on.
        EXPECT_EQ(Time::timeScale, 1.0f);
        while (Climb(Leader())->IsClimbing()) Frames(1);
        EXPECT_NEAR(Leader()->transform()->position().y, 1.6f, 1e-3f);
    }
}

TEST_F(ClimbTest, FollowersGoUpAWallAfterTheLeaderAndDownAgainWithIt) {
    Play();
    Controller* leader = Leader();
    // A follower walking behind the leader, south of the three-unit block.
    Controller* follower = FirstFigure(false);
    follower->ai()->SetEnabled(true);
    follower->body()->SetIsKinematic(false);
    Place(follower, {1.5f, 0, kBlockSouthZ - 6}, 0);
    follower->Zombify(false);
    follower->ai()->LaunchAI(0.25f);
    Place(leader, {0, 0, kBlockSouthZ - 2}, 0);
    leader->Move(0);
    bool followerClimbed = false;
    int frames = 0;
    auto onTop = [](Controller* c) { return std::fabs(c->transform()->position().y - 3.0f) < 0.05f && !c->IsFalling(); };
    for (; frames < 600 && !(onTop(follower) && onTop(leader) && !Climb(follower)->IsClimbing()); ++frames) {
        if (frames == 60) leader->Stop();  // up on the block by then
        Frames(1);
        followerClimbed |= Climb(follower)->IsClimbing();
    }
    EXPECT_NEAR(leader->transform()->position().y, 3.0f, 0.05f);
    EXPECT_TRUE(followerClimbed);
    EXPECT_NEAR(follower->transform()->position().y, 3.0f, 0.05f) << "after " << frames << " frames";

    // The leader jumps down on the far side: the follower drops from the block and comes after it.
    Place(leader, {0, 0, kBlockNorthZ + 3}, 0);
    for (frames = 0; frames < 600 && follower->transform()->position().y > 0.1f; ++frames) Frames(1);
    EXPECT_NEAR(follower->transform()->position().y, 0.0f, 0.1f) << "after " << frames << " frames";
    Frames(100);
    EXPECT_LT(Vector3::Distance(follower->transform()->position(), leader->transform()->position()), 4.0f);
}

TEST_F(ClimbTest, AFollowerBelowALeaderOnAPlainBlockRunsAtItAndWalksOnAgain) {
    Play();
    Controller* leader = Leader();
    // The leader up on the plain block (three units), which nothing climbs.
    Place(leader, {kPlainFaceX + 2, 3.0f, kPlainZ}, 0);
    Controller* follower = FirstFigure(false);
    follower->ai()->SetEnabled(true);
    follower->body()->SetIsKinematic(false);
    Place(follower, {kPlainFaceX - 3, 0, kPlainZ}, 90);
    follower->Zombify(false);
    follower->ai()->LaunchAI(0.25f);
    int offMesh = 0, onMeshAfterwards = 0;
    for (int i = 0; i < 300; ++i) {
        Frames(1);
        EXPECT_FALSE(Climb(follower)->IsClimbing());
        if (!follower->ai()->IsOnActiveNavMesh()) ++offMesh;
        else if (offMesh > 0) ++onMeshAfterwards;
    }
    EXPECT_GT(offMesh, 0);            // it ran at the wall...
    EXPECT_GT(onMeshAfterwards, 0);   // ... and took up its way again
    EXPECT_LT(follower->transform()->position().y, 0.1f);
    EXPECT_LT(Vector3::Distance(follower->transform()->position(), {kPlainFaceX, 0, kPlainZ}), 3.0f);
}
}  // namespace
}  // namespace climb_test
