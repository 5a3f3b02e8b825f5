#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/GlobalState.h"
#include "game/level/Map.h"
#include "game/physics/ClimbBehaviour.h"
#include "gameutils/ABTestingManager.h"
#include "gameutils/AnalyticsManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/time/Time.h"
#include "tests/game/GameFixture.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

using namespace platform;
using namespace Hollin;

namespace {

// A class-wide value added to a class the reset has never heard of: reflection alone tells it.
class NewTunable : public HLBehaviour {
    PLATFORM_REFLECT(NewTunable, HLBehaviour)
public:
    static inline float NEW_SPEED = 4.5f;
    static inline std::string NEW_FOLDER = "start";
};
PLATFORM_DEFINE_TYPE(NewTunable)
void NewTunable::Reflect(TypeBuilder<NewTunable>& t) {
    t.Static("NEW_SPEED", &NewTunable::NEW_SPEED).Static("NEW_FOLDER", &NewTunable::NEW_FOLDER);
}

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

TEST_F(GlobalStateTest, AClassWideValueReflectionKnowsIsResetWithNoListToAddItTo) {
    NewTunable::NEW_SPEED = 99;
    NewTunable::NEW_FOLDER = "elsewhere";
    Map::navShippedDirs = {"somewhere/navmeshes"};
    ResetGlobalState();
    EXPECT_FLOAT_EQ(NewTunable::NEW_SPEED, 4.5f);
    EXPECT_EQ(NewTunable::NEW_FOLDER, "start");
    EXPECT_TRUE(Map::navShippedDirs.empty());
}

// Every value a class of the game or of the utility layer declares class-wide and may change
// (`static inline`, not const) is one reflection knows, so the reset cannot miss it.
TEST_F(GlobalStateTest, EveryChangeableClassWideValueOfTheGameIsKnownToTheReset) {
    const std::regex classLine(R"(^\s*(?:class|struct)\s+(\w+)\b[^;]*$)");
    const std::regex staticLine(R"(^\s*static\s+inline\s+(?!const\b|constexpr\b)[\w:<>, ]+?\s+(\w+)\s*(?:=|;|\{))");
    int seen = 0;
    for (const char* root : {"game", "gameutils"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::string line, owner;
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch m;
                if (std::regex_search(line, m, classLine)) owner = m[1];
                if (!std::regex_search(line, m, staticLine)) continue;
                ++seen;
                const std::string where = entry.path().string() + ":" + std::to_string(number) + ": " + owner + "::" + m[1].str();
                const TypeInfo* type = TypeRegistry::Find(owner);
                ASSERT_NE(type, nullptr) << where << ": the class has no type table";
                bool known = false;
                for (const StaticInfo& value : type->statics) known |= value.name == m[1].str() && value.keep;
                EXPECT_TRUE(known) << where << ": register it with t.Static so the reset restores it";
            }
        }
    }
    EXPECT_GT(seen, 20);  // the scan found the tunables at all
}

}  // namespace
