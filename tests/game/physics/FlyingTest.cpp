#include <gtest/gtest.h>

#include <algorithm>

#include "game/level/CharacterStat.h"
#include "tests/game/physics/ClimbFixture.h"

namespace climb_test {
namespace {

class FlyingTest : public ClimbFixture {
protected:
    // The leader on the three-unit block, walking off its south edge.
    void WalkOffTheBlock() {
        Place(Leader(), {0, 3.0f, kBlockSouthZ + 0.8f}, 180);
        Leader()->Move(180);
    }
};

TEST_F(FlyingTest, WithTheBonusAFallingZombieTakesOffInsteadOfDropping) {
    float peak[2] = {0, 0};
    for (bool fly : {false, true}) {
        SCOPED_TRACE(fly ? "with the fly bonus" : "without it");
        Play(1, fly);
        Controller* leader = Leader();
        FlyingBehaviour* flying = Fly(leader);
        WalkOffTheBlock();
        int fallFrame = -1, flyFrame = -1, landFrame = -1;
        for (int frame = 1; frame <= 300 && landFrame < 0; ++frame) {
            Frames(1);
            peak[fly] = std::max(peak[fly], leader->transform()->position().y);
            if (fallFrame < 0 && leader->IsFalling()) fallFrame = frame;
            if (flyFrame < 0 && flying->IsFlying()) flyFrame = frame;
            if (flying->IsFlying()) {
                EXPECT_TRUE(AnimBool(leader, "Flying"));
                EXPECT_TRUE(leader->characterStat()->IsFlying());
            }
            if (fallFrame > 0 && !leader->IsFalling()) {
                landFrame = frame;
                // Landed: the flight is over in the same frame.
                EXPECT_FALSE(flying->IsFlying());
                EXPECT_FALSE(AnimBool(leader, "Flying"));
            }
        }
        ASSERT_GT(fallFrame, 0);
        ASSERT_GT(landFrame, 0) << "never landed";
        if (fly) {
            EXPECT_EQ(flyFrame, fallFrame);  // takes off in the frame the fall is first seen
        } else {
            EXPECT_EQ(flyFrame, -1);
        }
    }
    // A jump off a ledge rises less than two units; flying carries it well above that.
    EXPECT_LT(peak[0], 3.0f + 2.0f);
    EXPECT_GT(peak[1], peak[0] + 1.5f);
}

TEST_F(FlyingTest, AClimbEndsTheFlightAndNoFlightStartsWhileClimbing) {
    Play(1, true);
    Controller* leader = Leader();
    FlyingBehaviour* flying = Fly(leader);
    WalkOffTheBlock();
    for (int i = 0; i < 100 && !flying->IsFlying(); ++i) Frames(1);
    ASSERT_TRUE(flying->IsFlying());
    Frames(10);
    // Still in the air, it meets the five-unit wall.
    LeaderAgainstWestBlock(kHigh5Z, 0);
    Place(leader, leader->transform()->position() + Vector3(0, 2.0f, 0), -90);
    for (int i = 0; i < 6 && !Climb(leader)->IsClimbing(); ++i) Frames(1);
    ASSERT_TRUE(Climb(leader)->IsClimbing());
    EXPECT_FALSE(flying->IsFlying());
    EXPECT_FALSE(AnimBool(leader, "Flying"));
    EXPECT_TRUE(leader->IsFalling());  // the ground check waits while it climbs
    while (Climb(leader)->IsClimbing()) {
        Frames(1);
        EXPECT_FALSE(flying->IsFlying());
    }
    EXPECT_NEAR(leader->transform()->position().y, 5.0f, 1e-3f);
}

}  // namespace
}  // namespace climb_test
