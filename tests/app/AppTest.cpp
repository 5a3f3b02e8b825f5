// Runs the game program as a player's machine would and reads what it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/core/Reflection.h"
#include "tests/support/TestSupport.h"

using platform::Json;

namespace {

struct ProgramRun {
    int code;
    std::string log;  // what the program wrote to stderr
};

class AppTest : public ::testing::Test {
protected:
    ProgramRun Horde(const std::string& args) {
        std::string errFile = dir / "stderr.txt";
        std::string cmd = std::string(HORDE_BINARY) + " --headless --seed 7 --data-dir " + (dir / "data") + " " + args +
                          " 2>" + errFile + " >" + (dir / "stdout.txt");
        int status = std::system(cmd.c_str());
        return {WEXITSTATUS(status), test_support::ReadBytes(errFile)};
    }
    std::string Script(const std::string& json) {
        std::string path = dir / "script.json";
        test_support::WriteBytes(path, json);
        return path;
    }
    std::vector<Json> Dumps(const std::string& file) {
        std::vector<Json> out;
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    static const Json* Object(const Json& dump, const std::string& path) {
        for (const auto& o : dump["objects"])
            if (o["path"] == path) return &o;
        return nullptr;
    }
    test_support::TempDir dir;
};

}  // namespace

TEST_F(AppTest, ScriptedRunShowsHomeWithTheLevelBuiltAndCountsLaunches) {
    std::string script = Script(R"([{"frames": 3}, {"dump": "home"}])");
    std::string dump = dir / "d.jsonl";
    ProgramRun first = Horde("--script " + script + " --dump " + dump);
    ASSERT_EQ(first.code, 0) << first.log;
    EXPECT_NE(first.log.find("HLManager : Initialize !"), std::string::npos);
    EXPECT_NE(first.log.find("[Maps/Map] : 10 Map load !"), std::string::npos);
    auto d = Dumps(dump);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0]["label"], "home");
    EXPECT_EQ(d[0]["frame"], 3);
    EXPECT_EQ(d[0]["state"], "Home");
    EXPECT_NE(Object(d[0], "Game/Trash"), nullptr);
    EXPECT_NE(Object(d[0], "Game/Trash/ZombieHorde"), nullptr);
    const Json* map = Object(d[0], "Game/Map0");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ((*map)["components"]["Map"]["copAmount"], 2);
    EXPECT_EQ(d[0]["prefs"]["HL_PLAYER_LAUNCH_COUNT"], 1);
    int firstStart = d[0]["prefs"]["TIMESTAMP1"];
    EXPECT_EQ(d[0]["statics"]["HLManager"]["PLAYER_LAUNCH_COUNT"], "HL_PLAYER_LAUNCH_COUNT");

    ProgramRun second = Horde("--script " + script + " --dump " + dump);
    ASSERT_EQ(second.code, 0) << second.log;
    d = Dumps(dump);
    EXPECT_EQ(d[0]["prefs"]["HL_PLAYER_LAUNCH_COUNT"], 2);
    EXPECT_EQ(d[0]["prefs"]["TIMESTAMP1"], firstStart);
}

TEST_F(AppTest, TappingPlayThenBackMovesBetweenHomeAndPlaying) {
    std::string dump = dir / "d.jsonl";
    ProgramRun run = Horde("--script " + Script(R"([{"frames": 2}, {"tap": "bPlay"}, {"frames": 1}, {"dump": "playing"},
                                           {"tap": "bBack"}, {"frames": 1}, {"dump": "back"}])") +
                    " --dump " + dump);
    ASSERT_EQ(run.code, 0) << run.log;
    auto d = Dumps(dump);
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0]["state"], "Playing");
    EXPECT_TRUE((*Object(d[0], "UI/MenuGame"))["activeSelf"].get<bool>());
    EXPECT_EQ(d[1]["state"], "Home");
    EXPECT_EQ(d[1]["prefs"]["HL_PLAYER_GAME_COUNT"], 1);
}

TEST_F(AppTest, BadInputIsRefusedByNameAndLosesNothingStored) {
    // A first run stores a launch.
    ASSERT_EQ(Horde("--frames 1").code, 0);
    // A broken copy of the content: one map names a field that does not exist.
    std::string assets = dir / "assets";
    std::filesystem::copy("assets", assets, std::filesystem::copy_options::recursive);
    test_support::WriteBytes(assets + "/Maps/Map1.json", R"({"name": "Map1", "components": [{"type": "Map", "fields": {"copAmont": 3}}]})");
    ProgramRun broken = Horde("--assets " + assets + " --frames 5");
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.log.find("Maps/Map1.json: at .components[0] (Map).fields.copAmont: unknown field \"copAmont\" of Map"),
              std::string::npos)
        << broken.log;

    ProgramRun badScript = Horde("--script " + Script(R"([{"frames": 1}, {"jump": 3}])"));
    EXPECT_EQ(badScript.code, 1);
    EXPECT_NE(badScript.log.find("script.json: at [1].jump: unknown step \"jump\""), std::string::npos) << badScript.log;

    ProgramRun badTap = Horde("--script " + Script(R"([{"frames": 1}, {"tap": "bNext"}])"));
    EXPECT_EQ(badTap.code, 1);
    EXPECT_NE(badTap.log.find("no active, interactable button named \"bNext\""), std::string::npos) << badTap.log;

    EXPECT_EQ(Horde("--frames many").code, 2);
    EXPECT_EQ(Horde("--nonsense").code, 2);

    // What the first run stored is still there.
    std::string dump = dir / "d.jsonl";
    ASSERT_EQ(Horde("--script " + Script(R"([{"dump": "x"}])") + " --dump " + dump).code, 0);
    EXPECT_GE(Dumps(dump)[0]["prefs"]["HL_PLAYER_LAUNCH_COUNT"].get<int>(), 2);
}

TEST_F(AppTest, AutoplayPlaysTheFirstLevelThroughTheJoystickAndButtonsAndReportsIt) {
    ProgramRun run = Horde("--autoplay --levels 1");
    ASSERT_EQ(run.code, 0) << run.log;
    std::string out = test_support::ReadBytes(dir / "stdout.txt");
    EXPECT_TRUE(out.rfind("level 1: won in ", 0) == 0) << out;
    EXPECT_NE(out.find(" s, horde "), std::string::npos) << out;
    EXPECT_NE(out.find(", cops 0/2\n"), std::string::npos) << out;
}
