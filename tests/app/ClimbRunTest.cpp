// The game program on a level with one climbable block across its middle, played through the scripted
// joystick: the leader climbs onto the block, its followers come up after it and down again with it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "tests/support/TestSupport.h"

using platform::Json;
namespace fs = std::filesystem;

namespace {

class ClimbRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The shipped content with the test level as its only map.
        fs::path root = dir.Path() / "assets";
        fs::create_directories(root);
        for (const auto& e : fs::directory_iterator("assets"))
            if (e.path().filename() != "Maps") fs::create_directory_symlink(fs::absolute(e.path()), root / e.path().filename());
        fs::create_directory_symlink(fs::absolute("tests/fixtures/climb/Maps"), root / "Maps");
        assets = root.string();
    }
    // Runs the script and answers its dumps.
    std::vector<Json> Run(const Json& script) {
        test_support::WriteBytes(dir / "script.json", script.dump());
        std::string cmd = std::string(HORDE_BINARY) + " --headless --seed 1 --assets " + assets + " --data-dir " +
                          (dir / "data") + " --script " + (dir / "script.json") + " --dump " + (dir / "d.jsonl") +
                          " 2>" + (dir / "stderr.txt");
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 0) << test_support::ReadBytes(dir / "stderr.txt");
        std::vector<Json> out;
        std::ifstream in(dir / "d.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    struct Zombie {
        std::string path;
        bool leader;
        bool climbing;
        float y;
    };
    static std::vector<Zombie> Zombies(const Json& dump) {
        std::vector<Zombie> out;
        for (const auto& o : dump["objects"]) {
            const auto& c = o["components"];
            if (!c.contains("ClimbBehaviour") || !c["Controller"]["isZombie"].get<bool>()) continue;
            out.push_back({o["path"], c["CharacterStat"]["_isLeader"], c["ClimbBehaviour"]["_isClimbing"], o["position"][1]});
        }
        return out;
    }
    test_support::TempDir dir;
    std::string assets;
};

}  // namespace

TEST_F(ClimbRunTest, TheLeaderClimbsTheBlockAndTheHordeFollowsItUpAndDown) {
    // Up: from the start the stick drives the leader through the civilians and on into the block.
    // Let go while it climbs, so that it stops once on top.
    Json script = Json::array({{{"frames", 3}}, {{"tap", "bPlay"}}, {{"seconds", 2.2}}, {{"stick", {0, -1}}}});
    for (int i = 0; i < 5; ++i) script.push_back({{"seconds", 0.5}}), script.push_back({{"dump", "up"}});
    script.push_back({{"seconds", 0.1}});
    script.push_back({{"release", true}});
    for (int i = 0; i < 11; ++i) script.push_back({{"seconds", 0.5}}), script.push_back({{"dump", "wait"}});
    // Down: back off the block's edge the way it came.
    script.push_back({{"stick", {0, 1}}});
    script.push_back({{"seconds", 1.5}});
    script.push_back({{"release", true}});
    for (int i = 0; i < 8; ++i) script.push_back({{"seconds", 0.5}}), script.push_back({{"dump", "down"}});
    std::vector<Json> dumps = Run(script);
    ASSERT_EQ(dumps.size(), 24u);

    bool leaderClimbed = false, followerClimbed = false;
    int upTogether = -1, downAgain = -1;
    for (size_t i = 0; i < dumps.size(); ++i) {
        std::vector<Zombie> horde = Zombies(dumps[i]);
        bool allUp = horde.size() >= 2, allDown = horde.size() >= 2;
        for (const Zombie& z : horde) {
            (z.leader ? leaderClimbed : followerClimbed) |= z.climbing;
            allUp &= !z.climbing && std::fabs(z.y - 3.0f) < 0.1f;
            allDown &= std::fabs(z.y) < 0.1f;
        }
        if (upTogether < 0 && allUp) upTogether = static_cast<int>(i);
        if (upTogether >= 0 && downAgain < 0 && allDown) downAgain = static_cast<int>(i);
    }
    EXPECT_TRUE(leaderClimbed);
    EXPECT_TRUE(followerClimbed);
    // The leader and the civilian it bit on the way stand on the block (three units up) together...
    EXPECT_GE(upTogether, 0);
    // ... and later, the leader gone down, on the ground together again.
    EXPECT_GT(downAgain, upTogether);
}

TEST_F(ClimbRunTest, TheDumpShowsTheClimbingAndFlyingStateByName) {
    std::vector<Json> dumps = Run(Json::array({{{"frames", 3}}, {{"dump", "home"}}}));
    ASSERT_EQ(dumps.size(), 1u);
    const Json* figure = nullptr;
    for (const auto& o : dumps[0]["objects"])
        if (o["components"].contains("ClimbBehaviour")) figure = &o;
    ASSERT_NE(figure, nullptr);
    const Json& c = (*figure)["components"];
    for (const char* f : {"layerMask", "_isClimbing", "_positionY", "_ai", "_moveOffset", "_wallOffset", "_rigidbody", "_animator", "_characterStat"})
        EXPECT_TRUE(c["ClimbBehaviour"].contains(f)) << "ClimbBehaviour." << f;
    EXPECT_EQ(c["ClimbBehaviour"]["layerMask"], (1 << 0) | (1 << 8) | (1 << 13));  // Default, Ground, Wall
    for (const char* f : {"_isFlying", "_character", "_characterStat"})
        EXPECT_TRUE(c["FlyingBehaviour"].contains(f)) << "FlyingBehaviour." << f;
    for (const char* f : {"_isLeader", "_climbBehaviour", "_flyBehaviour", "_controller"})
        EXPECT_TRUE(c["CharacterStat"].contains(f)) << "CharacterStat." << f;
    const Json& statics = dumps[0]["statics"];
    EXPECT_EQ(statics["ClimbBehaviour"]["CLIMB_SPEED"], 4.0);
    EXPECT_EQ(statics["ClimbBehaviour"]["END_HEIGHT"], 1.5);
    EXPECT_EQ(statics["ClimbBehaviour"]["MAX_ANGLE_TO_CLIMB"], 60);
    EXPECT_EQ(statics["FlyingBehaviour"]["FLY_FORCE"], 800.0);
    EXPECT_EQ(statics["FlyingBehaviour"]["FORWARD_FORCE"], 12.0);
}
