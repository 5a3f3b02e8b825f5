// The game program on a level with a climbable block across it, played through the scripted joystick:
// the leader climbs over the block, its followers come up after it and down again on the far side.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/core/ReflectionCodecs.h"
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
        float y, z;
    };
    static std::vector<Zombie> Zombies(const Json& dump) {
        std::vector<Zombie> out;
        for (const auto& o : dump["objects"]) {
            const auto& c = o["components"];
            if (!c.contains("ClimbBehaviour") || !c["Controller"]["isZombie"].get<bool>()) continue;
            out.push_back({o["path"], c["CharacterStat"]["_isLeader"], c["ClimbBehaviour"]["_isClimbing"], o["position"][1],
                           o["position"][2]});
        }
        return out;
    }
    test_support::TempDir dir;
    std::string assets;
};

}  // namespace

TEST_F(ClimbRunTest, TheLeaderClimbsTheBlockAndTheHordeFollowsItOver) {
    // The stick drives the leader north from its start, through the civilians standing in its way and
    // on into the block (three units high, across the whole level), over it and down the far side.
    Json script = Json::array({{{"frames", 3}}, {{"tap", "bPlay"}}, {{"seconds", 2.2}}, {{"stick", {0, -1}}}});
    for (int i = 0; i < 50; ++i) script.push_back({{"seconds", 0.1}}), script.push_back({{"dump", "go"}});
    script.push_back({{"release", true}});
    for (int i = 0; i < 14; ++i) script.push_back({{"seconds", 0.5}}), script.push_back({{"dump", "after"}});
    std::vector<Json> dumps = Run(script);
    ASSERT_EQ(dumps.size(), 64u);

    bool climbed[2] = {false, false}, onTop[2] = {false, false};  // [follower, leader]
    for (const Json& d : dumps)
        for (const Zombie& z : Zombies(d)) {
            climbed[z.leader] |= z.climbing;
            onTop[z.leader] |= !z.climbing && std::fabs(z.y - 3.0f) < 0.05f;
        }
    EXPECT_TRUE(climbed[1]) << "the leader never climbed";
    EXPECT_TRUE(onTop[1]) << "the leader never stood on the block";
    EXPECT_TRUE(climbed[0]) << "no follower climbed";
    EXPECT_TRUE(onTop[0]) << "no follower stood on the block";

    // All of them down on the far side in the end: the leader and the civilian it bit on the way.
    std::vector<Zombie> horde = Zombies(dumps.back());
    EXPECT_GE(horde.size(), 2u);
    for (const Zombie& z : horde) {
        EXPECT_NEAR(z.y, 0.0f, 0.1f) << z.path << (z.leader ? " (leader)" : "");
        EXPECT_GT(z.z, 15.0f) << z.path << (z.leader ? " (leader)" : "");
    }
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
