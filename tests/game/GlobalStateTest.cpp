#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/GlobalState.h"
#include "game/level/Map.h"
#include "game/physics/ClimbBehaviour.h"
#include "gameutils/ABTestingManager.h"
#include "gameutils/AnalyticsManager.h"
#include "platform/time/Time.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;

namespace {

// What a run leaves behind: a game played until the registries are full, then the class-wide values
// the switches rewrite, the folders the app sets and the clock changed by hand.
class GlobalStateTest : public game_test::GameFixture {
protected:
    void Dirty() {
        StartGame(3);
        ASSERT_TRUE(HLBehaviour::IsInit());
        ASSERT_TRUE(GameUtils::HLManager::instance);
        Controller::SPEED = 9;
        Controller::CHECK_FLOOR_DISTANCE = 2;
        AIController::RUN_SPEED = 9;
        AIController::HUNT_SPEED = 12;
        ClimbBehaviour::MAX_ANGLE_TO_CLIMB = 10;
        Map::navCacheDir = "somewhere";
        GameUtils::AnalyticsManager::recordFile = "somewhere/analytics.jsonl";
        GameUtils::ABTestingManager::forcedSample = "1-sound";
        Time::timeScale = 0;
    }
    // The program's start state: the in-class values of the headers, empty registries and folders.
    void ExpectStartState() {
        EXPECT_FALSE(HLBehaviour::GAME);
        EXPECT_FALSE(HLBehaviour::PLAYER);
        EXPECT_FALSE(HLBehaviour::HLMANAGER);
        EXPECT_FALSE(GameUtils::BaseManager::HLMANAGER);
        EXPECT_FALSE(GameUtils::BaseManager::CROSSPROMO);
        EXPECT_FALSE(GameUtils::HLManager::instance);
        EXPECT_FLOAT_EQ(Controller::SPEED, 6);
        EXPECT_FLOAT_EQ(Controller::CHECK_FLOOR_DISTANCE, 0.8f);
        EXPECT_FLOAT_EQ(AIController::RUN_SPEED, 6);
        EXPECT_FLOAT_EQ(AIController::HUNT_SPEED, 9);
        EXPECT_EQ(ClimbBehaviour::MAX_ANGLE_TO_CLIMB, 60);
        EXPECT_EQ(Map::navCacheDir, "");
        EXPECT_EQ(GameUtils::AnalyticsManager::recordFile, "");
        EXPECT_EQ(GameUtils::ABTestingManager::forcedSample, "");
        EXPECT_FLOAT_EQ(Time::timeScale, 1);
        EXPECT_EQ(Time::frameCount, 0);
    }
};

TEST_F(GlobalStateTest, TheResetReturnsToTheProgramsStartState) {
    Dirty();
    StopEngine();
    ResetGlobalState();
    ExpectStartState();
}

// The next test of a suite starts clean through the fixture alone (the test programs run their tests
// one after another in one process outside CTest).
TEST_F(GlobalStateTest, NothingLeaksFromOneTestIntoTheNext) {
    Dirty();
    TearDown();
    SetUp();
    ExpectStartState();
}

}  // namespace
