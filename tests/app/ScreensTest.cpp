// Every screen a player can reach (home, settings, the mediation debugger, bonus offer, play, win,
// lose, and the interstitial and rewarded video before and after their close button shows) at three
// phone and tablet shapes, taken in a window under a virtual X display. The pictures and the layout of
// their widgets go to build/screenshots/<shape>/ to be looked at; the test checks what must be on them:
// every button and text wholly on the screen and none poking out from under a panel, labels over the
// level under the interface (tests/support/ScreenLayoutChecks.h); the offer's two cards whole on the
// screen, side by side and centred with their icon, name and video mark; the level number shown; an
// advertisement's title, countdown and (once it may be closed) close button; and no frame where the
// scene's empty background (the void beyond the town) shows. Overlays are closed by pressing the
// window where their buttons are drawn, as a finger would, not by name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/Reflection.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/core/ReflectionCodecs.h"
#include "tests/platform/render/gl/PngTestSupport.h"
#include "tests/support/ScreenLayoutChecks.h"
#include "tests/support/TestSupport.h"

using platform::Json;
using test_support::LayoutRect;
using test_support::RectOf;

namespace {

namespace fs = std::filesystem;

struct Shape {
    const char* name;
    int width, height;
};
// A tall phone (9:19.5), a common phone (9:16) and a tablet (3:4).
const Shape kShapes[] = {{"9x19.5", 540, 1170}, {"9x16", 720, 1280}, {"3x4", 900, 1200}};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name << " " << s.width << "x" << s.height; }
const char* const kScreens[] = {"home", "settings", "debugger", "play", "win", "offer", "lose"};
const char* const kAdScreens[] = {"rewarded", "rewarded-closable", "play-plate", "interstitial", "interstitial-closable", "after-ads"};

// The camera's background colour in the scene (what shows where nothing is drawn), as bytes.
constexpr int kVoid[3] = {163, 184, 199};

const Json* Widget(const Json& layout, const std::string& pathTail) { return test_support::FindWidget(layout, pathTail); }

// Pixels of the frame showing the background colour exactly (within rounding), by row.
int VoidPixels(const gl_test::Image& img, int& worstRow) {
    int total = 0, worst = 0;
    worstRow = -1;
    for (int y = 0; y < img.height; ++y) {
        int n = 0;
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            if (std::abs(p[0] - kVoid[0]) <= 2 && std::abs(p[1] - kVoid[1]) <= 2 && std::abs(p[2] - kVoid[2]) <= 2) ++n;
        }
        total += n;
        if (n > worst) worst = n, worstRow = y;
    }
    return total;
}

class ScreensTest : public ::testing::TestWithParam<Shape> {
protected:
    void SetUp() override {
        ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0) << "xvfb-run is missing: run scripts/setup";
        out = std::string(HORDE_BUILD_DIR) + "/screenshots/" + GetParam().name;
        fs::create_directories(out);
    }
    std::string Shot(const char* screen) const { return R"({"screenshot": ")" + out + "/" + screen + R"(.png"})"; }
    void Forget(const char* const* screens, size_t n) const {
        for (size_t i = 0; i < n; ++i)
            for (const char* ext : {".png", ".json"}) fs::remove(out + "/" + screens[i] + ext);
    }
    // The game in a window of the shape (or headless), from the data folder `data`, running `steps`.
    void Run(const std::string& data, const std::string& steps, const std::string& extra = "", bool window = true) {
        test_support::WriteBytes(dir / "script.json", "[" + steps + "]");
        const Shape shape = GetParam();
        std::string cmd = window ? std::string(HORDE_BINARY) + " --window --size " + std::to_string(shape.width) + "x" +
                                       std::to_string(shape.height)
                                 : std::string(HORDE_BINARY) + " --headless";
        cmd += " --seed 5 --data-dir " + (dir / data) + " --script " + (dir / "script.json") + " " + extra;
        cmd += " >" + (dir / "out.txt") + " 2>&1";
        // On a failed step the screens taken until then are still checked.
        const int status = window ? test_support::RunUnderXvfb("1000x1400x24", cmd, dir / "status.txt") : std::system(cmd.c_str());
        EXPECT_EQ(status, 0) << test_support::ReadBytes(dir / "out.txt");
    }
    // The layout written beside a screenshot; one without widgets (and a failure) when there is none.
    Json Layout(const char* screen) const {
        std::ifstream in(out + "/" + screen + ".json");
        if (in) return Json::parse(in);
        ADD_FAILURE() << "no layout " << out << "/" << screen << ".json";
        return Json{{"width", 0}, {"height", 0}, {"state", ""}, {"widgets", Json::array()}};
    }
    // What holds on every screen: the picture and its layout agree on the window, no widget lies off it
    // or half under a panel, and the empty background does not show.
    void ExpectSound(const char* screen) const {
        SCOPED_TRACE(std::string(GetParam().name) + " " + screen);
        const Shape shape = GetParam();
        std::string base = out + "/" + screen;
        gl_test::Image img = gl_test::ReadPng(base + ".png");
        ASSERT_EQ(img.width, shape.width) << base << ".png";
        ASSERT_EQ(img.height, shape.height);
        Json layout = Layout(screen);
        ASSERT_EQ(layout["width"], shape.width);
        std::vector<std::string> faults = test_support::LayoutFaults(layout);
        EXPECT_TRUE(faults.empty()) << test_support::JoinLines(faults);
        int worstRow = -1;
        int voids = VoidPixels(img, worstRow);
        EXPECT_LT(voids, img.width / 2) << "the empty background shows (" << voids << " pixels, most on row " << worstRow << ")";
    }

    std::string out;
    test_support::TempDir dir;
};

}  // namespace

TEST_P(ScreensTest, EveryScreenIsWholeOnTheScreenAndShowsNoVoid) {
    const Shape shape = GetParam();
    Forget(kScreens, std::size(kScreens));

    // Level 1's home, its settings panel, the mediation debugger (two quick taps on the version line),
    // both closed again by pressing their buttons, play, the win, then level 2's home with the offer
    // (after the decline button has faded in), then a lost level.
    Run("data", R"({"frames": 5}, )" + Shot("home") + R"(, {"press": "bSetting"}, {"frames": 5}, )" + Shot("settings") +
                    R"(, {"press": "bVersion"}, {"frames": 3}, {"press": "bVersion"}, {"frames": 3}, )" + Shot("debugger") +
                    R"(, {"press": "bCloseDebugger"}, {"frames": 3}, {"press": "bClose"}, {"frames": 3}, {"press": "bPlay"}, {"frames": 40}, )" +
                    Shot("play") + R"(, {"state": "Win"}, {"frames": 5}, )" + Shot("win") + R"(, {"press": "bNext"}, {"seconds": 3.5}, )" +
                    Shot("offer") + R"(, {"press": "bNo"}, {"frames": 30}, {"state": "Lose"}, {"frames": 5}, )" + Shot("lose"));
    for (const char* screen : kScreens) ExpectSound(screen);

    Json home = Layout("home"), offer = Layout("offer"), win = Layout("win"), play = Layout("play"), lose = Layout("lose");
    EXPECT_EQ(home["state"], "Home");
    EXPECT_EQ(win["state"], "Win");
    EXPECT_EQ(lose["state"], "Lose");
    ASSERT_NE(Widget(home, "MenuHome/tLevel"), nullptr);
    EXPECT_EQ((*Widget(home, "MenuHome/tLevel"))["text"], "LEVEL 1");
    ASSERT_NE(Widget(win, "MenuWin/iPanel/tLevel"), nullptr);
    EXPECT_EQ((*Widget(win, "MenuWin/iPanel/tLevel"))["text"], "LEVEL 1") << "the win screen names the level just won";
    ASSERT_NE(Widget(offer, "MenuHome/tLevel"), nullptr);
    EXPECT_EQ((*Widget(offer, "MenuHome/tLevel"))["text"], "LEVEL 2");
    EXPECT_NE(Widget(home, "MenuHome/bPlay"), nullptr);
    EXPECT_EQ(Widget(home, "Cards/CardRoller"), nullptr) << "no offer on the first level";
    EXPECT_NE(Widget(play, "MenuGame/Counter/copUI"), nullptr);
    EXPECT_NE(Widget(play, "MenuGame/Counter/iCop"), nullptr);
    EXPECT_NE(Widget(win, "MenuWin/bNext"), nullptr);
    EXPECT_NE(Widget(lose, "MenuLose/bRetry"), nullptr);
    Json settings = Layout("settings");
    for (const char* part : {"bSoundEffect", "bSoundMusic", "bVibration"})
        EXPECT_NE(Widget(settings, std::string("HLManager/SettingManager/panelBts/") + part), nullptr) << part;
    EXPECT_NE(Widget(settings, "HLManager/SettingManager/bClose"), nullptr);
    Json debugger = Layout("debugger");
    const Json* lines = Widget(debugger, "MediationScreen/MediationDebugger/tDebugger");
    ASSERT_NE(lines, nullptr) << "the debugger did not open";
    EXPECT_EQ((*lines)["text"].get<std::string>().rfind("MEDIATION DEBUGGER", 0), 0u);
    EXPECT_NE(Widget(debugger, "MediationScreen/MediationDebugger/bCloseDebugger"), nullptr);
    EXPECT_EQ(play["state"], "Playing") << "the debugger or the settings panel stayed open over the home screen";

    // The offer: exactly two cards, side by side, apart, centred, each with its icon, name and video mark.
    std::vector<const Json*> cards;
    for (const Json& w : offer["widgets"]) {
        std::string path = w["path"];
        if (w["kind"] == "button" && path.find("/Cards/Card") != std::string::npos && std::count(path.begin(), path.end(), '/') == 4)
            cards.push_back(&w);
    }
    ASSERT_EQ(cards.size(), 2u) << offer["widgets"];
    const LayoutRect a = RectOf(*cards[0]), b = RectOf(*cards[1]);
    EXPECT_GT(b.x, a.right() + 8) << "the cards touch or overlap";
    EXPECT_NEAR(a.y, b.y, 0.5) << "the cards are not side by side";
    EXPECT_NEAR((a.x + b.right()) / 2, shape.width / 2.0f, 2) << "the pair is not centred";
    EXPECT_GT(a.w, shape.width * 0.25f) << "cards too small to read";
    EXPECT_NE((*cards[0])["text"], (*cards[1])["text"]) << "the same bonus twice";
    for (const Json* c : cards) {
        std::string path = (*c)["path"];
        LayoutRect card = RectOf(*c);
        EXPECT_TRUE((*c)["text"] == "ROLLER" || (*c)["text"] == "FLY" || (*c)["text"] == "GIANT") << path << " shows no bonus name";
        EXPECT_TRUE(card.x >= 0 && card.right() <= shape.width && card.y >= 0 && card.bottom() <= shape.height) << path;
        for (const char* part : {"/iIcon", "/iVideo"}) {
            const Json* p = Widget(offer, path.substr(path.rfind("/Cards/")) + part);
            ASSERT_NE(p, nullptr) << path << part;
            LayoutRect r = RectOf(*p);
            EXPECT_TRUE(r.x >= card.x && r.right() <= card.right() && r.y >= card.y && r.bottom() <= card.bottom()) << path << part;
        }
    }
    // The picture agrees: the panel's purple shows in the gap between the cards, each card's light face
    // just inside its top edge.
    gl_test::Image picture = gl_test::ReadPng(out + "/offer.png");
    auto purple = [](const uint8_t* p) { return p[2] > p[0] + 25 && p[2] > p[1] + 25; };
    auto cardFace = [](const uint8_t* p) { return std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]}) < 40 && p[0] > 110; };
    int gapPurple = 0, gapAll = 0;
    for (int y = static_cast<int>(a.y + a.h * 0.3f); y < a.y + a.h * 0.7f; y += 2)
        for (int x = static_cast<int>(a.right()) + 3; x < b.x - 3; ++x, ++gapAll) gapPurple += purple(picture.at(x, y));
    EXPECT_GT(gapPurple, gapAll * 9 / 10) << "the gap between the cards does not show the panel";
    for (const LayoutRect& card : {a, b}) {
        int face = 0, all = 0;
        for (int x = static_cast<int>(card.x + card.w * 0.2f); x < card.x + card.w * 0.8f; ++x, ++all)
            face += cardFace(picture.at(x, static_cast<int>(card.y + card.h * 0.08f)));
        EXPECT_GT(face, all * 9 / 10) << "no card face drawn at the top of the card's rectangle";
    }

    const Json* no = Widget(offer, "Bonuses/bNo");
    ASSERT_NE(no, nullptr) << "the decline button is shown after 1.5 s";
    EXPECT_GT(RectOf(*no).y, std::max(a.bottom(), b.bottom())) << "the decline button sits below the cards";
}

// The shipped content over a quick and reliable network (it starts, loads and lets an advertisement be
// closed within a fraction of a second, and never fails) with interstitials paced 0.5 s apart (the
// first request of a run is still refused): the test reaches both advertisements without drawing
// seconds of waiting. Timing and pacing are the ads tests' business, the look of the advertisements
// this one's; the countdowns keep their shipped lengths.
std::string ContentWithQuickAdvertising(const fs::path& root) {
    const fs::path shipped = HORDE_SOURCE_ASSETS;
    fs::create_directories(root / "Config");
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "Config") fs::create_directory_symlink(e.path(), root / e.path().filename());
    auto change = [&](const char* file, const Json& fields) {
        Json config = Json::parse(test_support::ReadBytes(shipped / "Config" / file));
        for (const auto& [key, value] : fields.items()) config["fields"][key] = value;
        test_support::WriteBytes(root / "Config" / file, config.dump(2));
    };
    change("HLConfig.json", {{"InterstitialInterval", 0.5}});
    change("MediationNetwork.json", {{"initDelay", 0.1}, {"loadLatencyMin", 0.1}, {"loadLatencyMax", 0.2}, {"loadFailureRate", 0},
                                     {"displayFailureRate", 0}, {"closeDelay", 0.5}});
    for (const auto& e : fs::directory_iterator(shipped / "Config"))
        if (!fs::exists(root / "Config" / e.path().filename())) fs::create_symlink(e.path(), root / "Config" / e.path().filename());
    return root.string();
}

// The first shipped level whose map has a pressure plate (its counter floats over the level).
int FirstLevelWithAPlate() {
    for (int i = 0; fs::exists("assets/Maps/Map" + std::to_string(i) + ".json"); ++i)
        if (test_support::ReadBytes("assets/Maps/Map" + std::to_string(i) + ".json").find("\"PressionPlate\"") != std::string::npos)
            return i + 1;
    return 0;
}

TEST_P(ScreensTest, AdvertisementsShowTitleAndCountdownAndCloseByWhatIsOnTheScreen) {
    Forget(kAdScreens, std::size(kAdScreens));
    const std::string assets = "--assets " + ContentWithQuickAdvertising(fs::path(dir / "assets"));
    for (const char* data : {"look", "data"}) {
        fs::create_directories(dir / data);
        auto store = platform::KeyValueStore::Open(dir / (std::string(data) + "/prefs.db"));
        ASSERT_TRUE(store);
        store->SetInt("LEVEL1", FirstLevelWithAPlate());  // a home screen with the bonus offer, a level with a pressure plate
    }
    // Which card the offer shows with its video ready: a headless run from the same state.
    const std::string offerWait = R"({"seconds": 0.8})";
    Run("look", offerWait + R"(, {"dump": "offer"})", assets + " --dump " + (dir / "offer.jsonl"), false);
    Json offer = Json::parse(test_support::ReadBytes(dir / "offer.jsonl"));
    std::string card;
    for (const Json& o : offer["objects"]) {
        const std::string path = o["path"];
        if (path.rfind("UI/MenuHome/Bonuses/Cards/Card", 0) == 0 && std::count(path.begin(), path.end(), '/') == 4 &&
            o["activeSelf"].get<bool>() && o["components"]["Button"]["interactable"].get<bool>() && card.empty())
            card = path.substr(path.rfind('/') + 1);
    }
    ASSERT_FALSE(card.empty()) << "no card ready for a rewarded video after 0.8 s";

    // The card's video, shot as it starts and once it may be closed, closed early from the screen; then
    // the level (its plate's counter floats over the scene), left for home twice: the first request of
    // the run is refused, the second shows an interstitial, shot the same way and closed from the screen.
    const std::string closeDelay = R"({"seconds": 0.6})";
    Run("data", offerWait + R"(, {"press": ")" + card + R"("}, {"frames": 2}, )" + Shot("rewarded") + ", " + closeDelay + ", " +
                    Shot("rewarded-closable") + R"(, {"press": "bCloseAd"}, {"frames": 3}, {"state": "Playing"}, {"frames": 3}, )" + Shot("play-plate") +
                    R"(, {"press": "bBack"}, {"frames": 3}, {"state": "Playing"}, {"frames": 3}, {"press": "bBack"}, {"frames": 2}, )" +
                    Shot("interstitial") + ", " + closeDelay + ", " + Shot("interstitial-closable") +
                    R"(, {"press": "bCloseAd"}, {"frames": 3}, )" + Shot("after-ads"),
        assets);

    struct Expected {
        const char* screen;
        const char* title;
        const char* countdown;
        bool closable;
    };
    for (const Expected& e : {Expected{"rewarded", "REWARDED VIDEO", "Reward in ", false},
                              Expected{"rewarded-closable", "REWARDED VIDEO", "Reward in ", true},
                              Expected{"interstitial", "ADVERTISEMENT", "Closes in ", false},
                              Expected{"interstitial-closable", "ADVERTISEMENT", "Closes in ", true}}) {
        SCOPED_TRACE(e.screen);
        ExpectSound(e.screen);
        Json layout = Layout(e.screen);
        const Json* title = Widget(layout, "MediationScreen/AdScreen/tAdTitle");
        const Json* countdown = Widget(layout, "MediationScreen/AdScreen/tCountdown");
        ASSERT_NE(title, nullptr) << "no title on the advertisement";
        EXPECT_EQ((*title)["text"], e.title);
        ASSERT_NE(countdown, nullptr) << "no countdown on the advertisement";
        EXPECT_EQ((*countdown)["text"].get<std::string>().rfind(e.countdown, 0), 0u) << (*countdown)["text"];
        EXPECT_EQ(Widget(layout, "MediationScreen/AdScreen/bCloseAd") != nullptr, e.closable)
            << "the close button shows only once it may be used";
        EXPECT_EQ(Widget(layout, "MediationScreen/AdBanner"), nullptr) << "the banner shows over a full-screen advertisement";
    }
    ExpectSound("play-plate");
    Json play = Layout("play-plate");
    EXPECT_EQ(play["state"], "Playing");
    EXPECT_TRUE(std::any_of(play["widgets"].begin(), play["widgets"].end(), test_support::IsWorldLabel)) << "no plate's counter in the level";
    ExpectSound("after-ads");
    Json after = Layout("after-ads");
    EXPECT_EQ(after["state"], "Home") << "the interstitial's close did not lead home";
    EXPECT_EQ(Widget(after, "MediationScreen/AdScreen"), nullptr) << "the advertisement is still on the screen";
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreensTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return "Aspect" + n;
                         });
