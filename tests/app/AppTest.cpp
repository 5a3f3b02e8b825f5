// Runs the game program as a player's machine would and reads what it reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/audio/WavFile.h"
#include "platform/core/Reflection.h"
#include "platform/core/ReflectionCodecs.h"
#include "tests/support/TestSupport.h"

using platform::Json;

namespace {

struct ProgramRun {
    int code;
    std::string log;  // what the program wrote to stderr
};

class AppTest : public ::testing::Test {
protected:
    ProgramRun Horde(const std::string& args, const std::string& environment = "") {
        std::string errFile = dir / "stderr.txt";
        std::string cmd = environment + std::string(HORDE_BINARY) + " --headless --seed 7 --data-dir " + (dir / "data") + " " + args +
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
    EXPECT_NE(out.find(", cops 0/2, shots "), std::string::npos) << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(", shots [0-9]+, zombies lost [0-9]+\n"))) << out;
}

// Over several seeds the bot plays five levels against armed cops: the cops fire and zombies die, and
// the bot still wins most levels.
TEST_F(AppTest, AutoplayUnderFireStillWinsMostLevels) {
    const std::regex line(R"(level \d+: (won|lost) in [0-9.]+ s, horde \d+, cops \d+/\d+, shots (\d+), zombies lost (\d+)(, bonus \w+)*)");
    int levels = 0, won = 0, shots = 0, lost = 0;
    for (int seed : {1, 2, 3}) {
        const std::string data = dir / ("data" + std::to_string(seed));
        const std::string out = dir / ("autoplay" + std::to_string(seed) + ".txt");
        std::string cmd = std::string(HORDE_BINARY) + " --headless --autoplay --levels 5 --seed " + std::to_string(seed) +
                          " --data-dir " + data + " >" + out + " 2>/dev/null";
        ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << cmd;
        std::istringstream text(test_support::ReadBytes(out));
        int lines = 0;
        for (std::string l; std::getline(text, l);) {
            std::smatch m;
            if (!std::regex_match(l, m, line)) continue;
            ++lines;
            won += m[1] == "won";
            shots += std::stoi(m[2]);
            lost += std::stoi(m[3]);
        }
        EXPECT_EQ(lines, 5) << "seed " << seed << ":\n" << test_support::ReadBytes(out);
        levels += lines;
    }
    EXPECT_GT(shots, 0);
    EXPECT_GT(lost, 0);
    EXPECT_GE(won * 5, levels * 4) << won << " of " << levels << " won";
}

namespace {
// The louder channel's peak between two times of a recording.
int Peak(const platform::PcmData& pcm, float from, float to) {
    size_t a = static_cast<size_t>(from * pcm.sampleRate) * pcm.channels;
    size_t b = std::min(pcm.samples.size(), static_cast<size_t>(to * pcm.sampleRate) * pcm.channels);
    int peak = 0;
    for (size_t i = a; i < b; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm.samples[i])));
    return peak;
}
}  // namespace

// --audio-wav mixes into a file in game time: the king's first grunt, five seconds into the home
// screen, sits at five seconds of the file however fast the run went; the sound effects are heard in
// the "sound" sample only.
TEST_F(AppTest, AMixIntoAFileKeepsToGameTimeAndOnlyTheSoundSampleHearsEffects) {
    for (const char* sample : {"sound", "nosound"}) {
        SCOPED_TRACE(sample);
        std::string wav = dir / (std::string(sample) + ".wav");
        ProgramRun run = Horde(std::string("--frames 300 --ab-sample ") + sample + " --audio-wav " + wav);
        ASSERT_EQ(run.code, 0) << run.log;
        EXPECT_NE(run.log.find("audio: OpenAL loopback: " + wav), std::string::npos) << run.log;
        platform::PcmData pcm = platform::ReadWav(wav);
        EXPECT_NEAR(static_cast<double>(pcm.frames()) / pcm.sampleRate, 6.0, 0.01);
        EXPECT_LE(Peak(pcm, 0, 4.9f), 4);
        if (std::string(sample) == "sound")
            EXPECT_GT(Peak(pcm, 4.9f, 5.5f), 3000) << "the grunt";
        else
            EXPECT_LE(Peak(pcm, 0, 6), 4);
    }
}

// OpenAL Soft's wave-file driver stands in for a sound card: a headless run asked for the audio
// device plays on it, in real time, and the king's grunt reaches the file. Without any driver the run
// goes on silent and says so once.
// A window run sounds on the device without being asked: the wave-file driver records the grunt.
TEST_F(AppTest, AWindowRunSoundsOnTheAudioDevice) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
    std::string wav = dir / "window.wav";
    std::string conf = dir / "alsoft.conf";
    test_support::WriteBytes(conf, "drivers=wave\n[wave]\nfile=" + wav + "\n");
    std::string errFile = dir / "stderr.txt";
    // 9 s of game time reach the leader's first grunt (5 to 6 s).
    std::string cmd = "ALSOFT_CONF=" + conf + " xvfb-run -a -s '-screen 0 540x960x24' " + std::string(HORDE_BINARY) +
                      " --window --seed 7 --ab-sample sound --data-dir " + (dir / "data") +
                      " --script " + Script(R"([{"seconds": 9}])") + " 2>" + errFile + " >/dev/null";
    ASSERT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0) << test_support::ReadBytes(errFile);
    std::string log = test_support::ReadBytes(errFile);
    ASSERT_NE(log.find("audio: OpenAL: "), std::string::npos) << log;
    platform::PcmData pcm = platform::ReadWav(wav);
    ASSERT_GT(pcm.frames(), 0u);
    EXPECT_GT(Peak(pcm, 0, static_cast<float>(pcm.frames()) / pcm.sampleRate), 3000) << "the grunt was heard";
}

TEST_F(AppTest, AHeadlessRunSoundsOnTheAudioDeviceWhenAskedAndGoesOnSilentWithoutOne) {
    std::string wav = dir / "device.wav";
    std::string conf = dir / "alsoft.conf";
    test_support::WriteBytes(conf, "drivers=wave\n[wave]\nfile=" + wav + "\n");
    ProgramRun run = Horde("--frames 290 --audio --ab-sample sound", "ALSOFT_CONF=" + conf + " ");
    ASSERT_EQ(run.code, 0) << run.log;
    EXPECT_NE(run.log.find("audio: OpenAL: "), std::string::npos) << run.log;
    platform::PcmData pcm = platform::ReadWav(wav);
    ASSERT_GT(pcm.frames(), 0u);
    EXPECT_LE(Peak(pcm, 0, 2), 4) << "nothing plays on the home screen at first";
    EXPECT_GT(Peak(pcm, 2, 10), 3000) << "the grunt was played on the device";

    test_support::WriteBytes(conf, "drivers=nosuchdriver\n");
    ProgramRun silent = Horde("--frames 5 --audio --ab-sample sound", "ALSOFT_CONF=" + conf + " ");
    ASSERT_EQ(silent.code, 0) << silent.log;
    const std::string said = "audio: no audio device could be opened; the game runs silent";
    size_t first = silent.log.find(said);
    EXPECT_NE(first, std::string::npos) << silent.log;
    EXPECT_EQ(silent.log.find(said, first + 1), std::string::npos) << "said once";
}

// Installed with `cmake --install`, the game starts from any folder and finds its content in the
// installed data folder; a copy of the program beside an assets folder takes that one.
TEST_F(AppTest, InstalledGameFindsItsContentFromAnyFolder) {
    std::string prefix = dir / "prefix";
    std::string install = "cmake --install " + std::string(HORDE_BUILD_DIR) + " --prefix " + prefix + " >" + (dir / "install.txt") + " 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << test_support::ReadBytes(dir / "install.txt");
    ASSERT_TRUE(std::filesystem::is_regular_file(prefix + "/share/horde/assets/Scenes/Game.json"));

    std::string elsewhere = dir / "elsewhere";
    std::filesystem::create_directories(elsewhere);
    auto run = [&](const std::string& program, const std::string& args) {
        std::string err = dir / "run.txt";
        std::string cmd = "cd " + elsewhere + " && " + program + " --headless --seed 3 --data-dir " + (dir / "data") + " " + args + " 2>" + err + " >/dev/null";
        int status = std::system(cmd.c_str());
        return ProgramRun{WEXITSTATUS(status), test_support::ReadBytes(err)};
    };
    ProgramRun installed = run(prefix + "/bin/horde", "--frames 3");
    ASSERT_EQ(installed.code, 0) << installed.log;
    std::string data = std::filesystem::weakly_canonical(prefix + "/share/horde/assets").string();
    EXPECT_NE(installed.log.find("content from " + data), std::string::npos) << installed.log;

    // The program copied next to its own content folder.
    std::string portable = dir / "portable";
    std::filesystem::create_directories(portable);
    std::filesystem::copy(prefix + "/bin/horde", portable + "/horde");
    std::filesystem::copy(prefix + "/share/horde/assets", portable + "/assets", std::filesystem::copy_options::recursive);
    ProgramRun beside = run(portable + "/horde", "--frames 3");
    ASSERT_EQ(beside.code, 0) << beside.log;
    EXPECT_NE(beside.log.find("content from " + std::filesystem::weakly_canonical(portable + "/assets").string()), std::string::npos)
        << beside.log;

    // The program alone, far from any content (as a build outside the checkout is): the checkout it
    // was built from.
    if (!std::filesystem::exists(HORDE_INSTALLED_ASSETS)) {
        std::string lone = dir / "lone";
        std::filesystem::create_directories(lone);
        std::filesystem::copy(prefix + "/bin/horde", lone + "/horde");
        ProgramRun alone = run(lone + "/horde", "--frames 3");
        ASSERT_EQ(alone.code, 0) << alone.log;
        EXPECT_NE(alone.log.find("content from " + std::filesystem::weakly_canonical(HORDE_SOURCE_ASSETS).string()), std::string::npos)
            << alone.log;
    }

    ProgramRun none = run(prefix + "/bin/horde", "--assets " + elsewhere + " --frames 1");
    EXPECT_EQ(none.code, 1);
    EXPECT_NE(none.log.find("--assets " + elsewhere + ": no game content there (no Scenes/Game.json)"), std::string::npos) << none.log;
}

// The content build bakes every shipped map's navigation mesh beside the program; a new player's
// first level then loads it instead of baking, and a map changed after that bake is baked as before.
TEST_F(AppTest, MeshesBakedWithTheContentAreUsedUntilTheirMapChanges) {
    namespace fs = std::filesystem;
    const fs::path bin = dir / "bin", meshes = bin / "navmeshes";
    fs::create_directories(meshes);
    fs::copy(HORDE_BINARY, bin / "horde");
    test_support::WriteBytes(meshes / "navmesh-0000000000000000.bin", "a bake of a map no longer shipped");
    const std::string bakeLog = dir / "bake.txt";
    const std::string bake = (bin / "horde").string() + " --bake-navmeshes " + meshes.string() + " --assets assets >" + bakeLog + " 2>&1";
    ASSERT_EQ(std::system(bake.c_str()), 0) << test_support::ReadBytes(bakeLog);
    // One line per map naming its mesh; the folder holds exactly the meshes named.
    const std::string report = test_support::ReadBytes(bakeLog);
    int maps = 0, lines = 0;
    std::set<std::string> named, files;
    for (const auto& e : fs::directory_iterator("assets/Maps")) maps += e.path().extension() == ".json";
    const std::regex line(R"(level \d+ \(Map\d+\): [^\n]* -> (navmesh-[0-9a-f]{16}\.bin))");
    for (auto it = std::sregex_iterator(report.begin(), report.end(), line); it != std::sregex_iterator(); ++it, ++lines)
        named.insert((*it)[1]);
    for (const auto& e : fs::directory_iterator(meshes)) files.insert(e.path().filename().string());
    EXPECT_EQ(lines, maps) << report;
    EXPECT_EQ(files, named) << report;
    EXPECT_FALSE(fs::exists(meshes / "navmesh-0000000000000000.bin"));

    auto firstLevel = [&](const std::string& assets, const std::string& data) {
        const std::string err = dir / "run.txt";
        const std::string cmd = (bin / "horde").string() + " --headless --seed 7 --frames 2 --assets " + assets + " --data-dir " +
                                (dir / data) + " 2>" + err + " >/dev/null";
        EXPECT_EQ(WEXITSTATUS(std::system(cmd.c_str())), 0);
        return test_support::ReadBytes(err);
    };
    const std::string shipped = firstLevel("assets", "fresh");
    EXPECT_NE(shipped.find("navigation mesh loaded from the shipped bake"), std::string::npos) << shipped;

    // The first map's first wall moved by a unit after the bake.
    const std::string changed = dir / "changed";
    fs::copy("assets", changed, fs::copy_options::recursive);
    Json map = Json::parse(test_support::ReadBytes(changed + "/Maps/Map0.json"));
    bool moved = false;
    for (Json& group : map["children"])
        if (group["name"] == "Walls") group["children"][0]["position"][0] = group["children"][0]["position"][0].get<double>() + 1, moved = true;
    ASSERT_TRUE(moved);
    test_support::WriteBytes(changed + "/Maps/Map0.json", map.dump());
    const std::string rebaked = firstLevel(changed, "fresh-changed");
    EXPECT_EQ(rebaked.find("shipped bake"), std::string::npos) << rebaked;
    EXPECT_NE(rebaked.find("navigation mesh baked"), std::string::npos) << rebaked;
}
