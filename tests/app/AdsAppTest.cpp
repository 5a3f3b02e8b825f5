// Whole runs of the game program with advertising: a scripted player takes a bonus card for a
// rewarded video (closing one early first), the settings survive a relaunch, and the bot plays
// through interstitials and a rewarded video.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/core/Reflection.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/storage/KeyValueStore.h"
#include "tests/support/TestSupport.h"

using platform::Json;

namespace {

// Launches the game binary headless and judges it from outside, by its exit code, its output, its
// analytics log and the JSON dumps its script asks for. A test may first store a level, then runs
// a script and looks up objects in the parsed dumps by path. The data folder's name decides what
// carries over: reusing a name is a relaunch of the same player, a new name is a new player.
// Everything lives in one temporary folder per test.
class AdsAppTest : public ::testing::Test {
protected:
    // The fixed seed makes runs from the same stored state comparable. Both output files are
    // overwritten by each launch, so read them before the next one.
    int Horde(const std::string& data, const std::string& args) {
        std::string cmd = std::string(HORDE_BINARY) + " --headless --seed 7 --data-dir " + (dir / data) + " " + args + " 2>" +
                          (dir / "stderr.txt") + " >" + (dir / "stdout.txt");
        int status = std::system(cmd.c_str());
        return WEXITSTATUS(status);
    }
    std::string Log() { return test_support::ReadBytes(dir / "stderr.txt"); }
    std::string Script(const std::string& json) {
        std::string path = dir / "script.json";
        test_support::WriteBytes(path, json);
        return path;
    }
    // Returns one parsed dump per line, in script order. A failed launch is recorded but does not
    // stop the test, so callers assert the number of dumps before indexing.
    std::vector<Json> Run(const std::string& data, const std::string& script) {
        std::string dump = dir / "d.jsonl";
        EXPECT_EQ(Horde(data, "--script " + Script(script) + " --dump " + dump), 0) << Log();
        std::vector<Json> out;
        std::ifstream in(dump);
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    // Call this before launching the game on that folder; the store handle is released on return,
    // ahead of the launch.
    void StoreLevel(const std::string& data, int level) {
        auto store = platform::KeyValueStore::Open(dir / (data + "/prefs.db"));
        ASSERT_TRUE(store);
        store->SetInt("LEVEL1", level);
    }
    static const Json& Object(const Json& dump, const std::string& path) {
        for (const auto& o : dump["objects"])
            if (o["path"] == path) return o;
        // Static because the function returns a reference, which must outlive the call.
        static const Json none = Json::object();
        ADD_FAILURE() << "no object " << path;
        return none;
    }
    static const Json& Ads(const Json& dump) { return Object(dump, "HLManager/AdsManager")["components"]["AdsManager"]; }
    static bool Active(const Json& dump, const std::string& path) { return Object(dump, path)["activeSelf"].get<bool>(); }
    test_support::TempDir dir;
};

const Json kGreen = Json::array({0, 1, 0, 1});

}  // namespace

TEST_F(AdsAppTest, AScriptedPlayerTakesABonusCardForARewardedVideo) {
    // Which card the offer shows first and when its video is ready: a first run from the same state.
    StoreLevel("look", 2);
    auto look = Run("look", R"([{"frames": 400}, {"dump": "offer"}])");
    ASSERT_EQ(look.size(), 1u);
    std::string card;
    // Takes the first card that is both shown and clickable, as a tap on any other would fail the
    // script.
    for (const char* name : {"CardRoller", "CardFly", "CardGiant"}) {
        const Json& o = Object(look[0], std::string("UI/MenuHome/Bonuses/Cards/") + name);
        if (o["activeSelf"].get<bool>() && o["components"]["Button"]["interactable"].get<bool>()) {
            card = name;
            break;
        }
    }
    ASSERT_FALSE(card.empty()) << "no card ready for a rewarded video after 8 s";
    const std::string path = "UI/MenuHome/Bonuses/Cards/" + card;

    // A fresh folder with the same level, seed and opening 400 frames repeats the first run up to
    // the tap, so the card found there is ready here too.
    StoreLevel("play", 2);
    // A frame is 0.02 s, so 400 frames are 8 s. The first video is closed after about 2.2 s (110
    // frames); the second gets 1510 frames, about 30.2 s, and no tap on the close button.
    auto d = Run("play", R"([{"frames": 400}, {"tap": ")" + card + R"("}, {"frames": 1}, {"dump": "rewarded"},
        {"frames": 110}, {"tap": "bCloseAd"}, {"frames": 1}, {"dump": "closedEarly"},
        {"frames": 300}, {"tap": ")" + card + R"("}, {"frames": 1510}, {"dump": "watched"},
        {"tap": "bPlay"}, {"frames": 2}, {"dump": "playing"}])");
    ASSERT_EQ(d.size(), 4u);

    // The game stands still while the video is on screen.
    EXPECT_EQ(d[0]["timeScale"], 0);
    EXPECT_TRUE(Ads(d[0])["rewardedVisible"].get<bool>());
    EXPECT_TRUE(Active(d[0], "MediationScreen/AdScreen"));

    // Closing early resumes time and music but gives no reward: the card is not green and the play
    // button stays hidden.
    EXPECT_EQ(d[1]["timeScale"], 1);
    EXPECT_FALSE(Ads(d[1])["rewardedVisible"].get<bool>());
    EXPECT_FALSE(Ads(d[1])["_musicPaused"].get<bool>());
    EXPECT_NE(Object(d[1], path)["components"]["Image"]["color"], kGreen);
    EXPECT_FALSE(Active(d[1], "UI/MenuHome/bPlay"));
    EXPECT_EQ(d[1]["state"], "Home");

    // Watching to the end pays out: the card turns green, and the play button replaces the refusal
    // button.
    EXPECT_EQ(d[2]["timeScale"], 1);
    EXPECT_EQ(Object(d[2], path)["components"]["Image"]["color"], kGreen);
    EXPECT_TRUE(Active(d[2], "UI/MenuHome/bPlay"));
    EXPECT_FALSE(Active(d[2], "UI/MenuHome/Bonuses/bNo"));
    EXPECT_EQ(d[2]["prefs"]["REWARDEDS_NB1"], 2);

    EXPECT_EQ(d[3]["state"], "Playing");
    EXPECT_EQ(d[3]["timeScale"], 1);
    std::string analytics = test_support::ReadBytes(dir / "play/analytics.jsonl");
    size_t shows = 0;
    // Searching again from one past each match counts every occurrence; both videos are expected,
    // including the one closed early.
    for (size_t at = analytics.find("\"rewarded_show\""); at != std::string::npos; at = analytics.find("\"rewarded_show\"", at + 1)) ++shows;
    EXPECT_EQ(shows, 2u);
}

TEST_F(AdsAppTest, SettingsChangedOnThePanelSurviveARelaunch) {
    const std::string panel = "HLManager/SettingManager/panelBts/";
    auto first = Run("data", R"([{"frames": 2}, {"tap": "bSetting"}, {"frames": 1}, {"tap": "bSoundMusic"}, {"tap": "bVibration"},
        {"dump": "toggled"}, {"tap": "bClose"}, {"frames": 1}, {"dump": "closed"}])");
    ASSERT_EQ(first.size(), 2u);
    // The f suffix matters because colours are compared exactly: 0.7f widened to double is about
    // 0.69999999, not 0.7.
    const Json on = Json::array({1, 1, 1, 1}), off = Json::array({0.7f, 0.7f, 0.7f, 1});
    auto tint = [&](const Json& dump, const std::string& name) { return Object(dump, panel + name)["components"]["Image"]["color"]; };
    EXPECT_EQ(tint(first[0], "bSoundEffect"), on);
    EXPECT_EQ(tint(first[0], "bSoundMusic"), off);
    // The dump follows the taps with no frame between and the panel still open, so the new values
    // must be in the preferences before it closes.
    EXPECT_EQ(first[0]["prefs"]["SOUNDMUSIC1"], 0);
    EXPECT_EQ(first[0]["prefs"]["VIBRATION1"], 0);
    EXPECT_FALSE(Active(first[1], "HLManager/SettingManager"));

    // The same folder name makes this a relaunch, so the tints can only come from what the first
    // run stored.
    auto second = Run("data", R"([{"frames": 2}, {"tap": "bSetting"}, {"frames": 1}, {"dump": "reopened"}])");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(tint(second[0], "bSoundEffect"), on);
    EXPECT_EQ(tint(second[0], "bSoundMusic"), off);
    EXPECT_EQ(tint(second[0], "bVibration"), off);
}

TEST_F(AdsAppTest, TheBotPlaysThroughInterstitialsAndARewardedVideoAndStillWins) {
    ASSERT_EQ(Horde("data", "--autoplay --levels 3"), 0) << Log();
    std::istringstream out(test_support::ReadBytes(dir / "stdout.txt"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(out, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& l : lines) EXPECT_NE(l.find(": won in "), std::string::npos) << l;
    // Lines count from zero: lines[1] is level 2, played without a bonus, and lines[2] is level 3,
    // played with one.
    EXPECT_EQ(lines[1].find(", bonus "), std::string::npos) << "the first offer is declined";
    EXPECT_NE(lines[2].find(", bonus "), std::string::npos) << "the second offer is taken";
    std::string analytics = test_support::ReadBytes(dir / "data/analytics.jsonl");
    EXPECT_NE(analytics.find("\"interstitial_show\""), std::string::npos);
    EXPECT_NE(analytics.find("\"rewarded_show\""), std::string::npos);
}
