// Every screen of the game (home, bonus offer, play, win, lose) at three phone and tablet shapes,
// taken in a window under a virtual X display. The pictures and the layout of their widgets go to
// build/screenshots/<shape>/ to be looked at; the test checks what must be on them: the offer's two
// cards whole on the screen, side by side and centred with their icon, name and video mark; every
// button and text on the screen; the level number shown; and no frame where the scene's empty
// background (the void beyond the town) shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/Reflection.h"
#include "platform/core/ReflectionCodecs.h"
#include "tests/platform/render/gl/PngTestSupport.h"
#include "tests/support/TestSupport.h"

using platform::Json;

namespace {

struct Shape {
    const char* name;
    int width, height;
};
// A tall phone (9:19.5), a common phone (9:16) and a tablet (3:4).
const Shape kShapes[] = {{"9x19.5", 540, 1170}, {"9x16", 720, 1280}, {"3x4", 900, 1200}};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name << " " << s.width << "x" << s.height; }
const char* const kScreens[] = {"home", "settings", "play", "win", "offer", "lose"};

// The camera's background colour in the scene (what shows where nothing is drawn), as bytes.
constexpr int kVoid[3] = {163, 184, 199};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float bottom() const { return y + h; }
};

Rect RectOf(const Json& widget) {
    const Json& r = widget["rect"];
    return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const Json* Widget(const Json& layout, const std::string& pathTail) {
    for (const Json& w : layout["widgets"])
        if (EndsWith(w["path"].get<std::string>(), pathTail)) return &w;
    return nullptr;
}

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

class ScreensTest : public ::testing::TestWithParam<Shape> {};

}  // namespace

TEST_P(ScreensTest, EveryScreenIsWholeOnTheScreenAndShowsNoVoid) {
    const Shape shape = GetParam();
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0) << "xvfb-run is missing: run scripts/setup";
    std::string out = std::string(HORDE_BUILD_DIR) + "/screenshots/" + shape.name;
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    test_support::TempDir dir;

    // Level 1's home, its settings panel, play, the win, then level 2's home with the offer (after the
    // decline button has faded in), then a lost level.
    auto shot = [&](const char* screen) { return R"({"screenshot": ")" + out + "/" + screen + R"(.png"})"; };
    std::string script = "[" + std::string(R"({"frames": 5}, )") + shot("home") + R"(, {"tap": "bSetting"}, {"frames": 5}, )" +
                         shot("settings") + R"(, {"tap": "bClose"}, {"frames": 5}, {"tap": "bPlay"}, {"frames": 40}, )" + shot("play") +
                         R"(, {"state": "Win"}, {"frames": 5}, )" + shot("win") + R"(, {"tap": "bNext"}, {"seconds": 3.5}, )" + shot("offer") +
                         R"(, {"tap": "bNo"}, {"frames": 30}, {"state": "Lose"}, {"frames": 5}, )" + shot("lose") + "]";
    test_support::WriteBytes(dir / "screens.json", script);
    std::string cmd = "xvfb-run -a -s '-screen 0 1000x1400x24' " + std::string(HORDE_BINARY) + " --window --size " +
                      std::to_string(shape.width) + "x" + std::to_string(shape.height) + " --seed 5 --data-dir " + (dir / "data") +
                      " --script " + (dir / "screens.json") + " >" + (dir / "out.txt") + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << test_support::ReadBytes(dir / "out.txt");

    for (const char* screen : kScreens) {
        SCOPED_TRACE(std::string(shape.name) + " " + screen);
        std::string base = out + "/" + screen;
        gl_test::Image img = gl_test::ReadPng(base + ".png");
        ASSERT_EQ(img.width, shape.width) << base << ".png";
        ASSERT_EQ(img.height, shape.height);
        std::ifstream in(base + ".json");
        ASSERT_TRUE(in) << base << ".json";
        Json layout = Json::parse(in);
        ASSERT_EQ(layout["width"], shape.width);

        // Every button and text lies on the screen (full-screen shades behind panels are larger on purpose).
        for (const Json& w : layout["widgets"]) {
            if (w["kind"] == "image") continue;
            Rect r = RectOf(w);
            EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.right() <= shape.width && r.bottom() <= shape.height)
                << w["path"] << " at " << w["rect"] << " is not wholly on the screen";
        }
        int worstRow = -1;
        int voids = VoidPixels(img, worstRow);
        EXPECT_LT(voids, img.width / 2) << "the empty background shows (" << voids << " pixels, most on row " << worstRow << ")";
    }

    auto layoutOf = [&](const char* screen) {
        std::ifstream in(out + "/" + screen + ".json");
        return Json::parse(in);
    };
    Json home = layoutOf("home"), offer = layoutOf("offer"), win = layoutOf("win"), play = layoutOf("play"), lose = layoutOf("lose");
    EXPECT_EQ(home["state"], "Home");
    EXPECT_EQ(play["state"], "Playing");
    EXPECT_EQ(win["state"], "Win");
    EXPECT_EQ(lose["state"], "Lose");
    ASSERT_NE(Widget(home, "MenuHome/tLevel"), nullptr);
    EXPECT_EQ((*Widget(home, "MenuHome/tLevel"))["text"], "LEVEL 1");
    ASSERT_NE(Widget(win, "MenuWin/iPanel/tLevel"), nullptr);
    EXPECT_EQ((*Widget(win, "MenuWin/iPanel/tLevel"))["text"], "LEVEL 1") << "the win screen names the level just won";
    EXPECT_EQ((*Widget(offer, "MenuHome/tLevel"))["text"], "LEVEL 2");
    EXPECT_NE(Widget(home, "MenuHome/bPlay"), nullptr);
    EXPECT_EQ(Widget(home, "Cards/CardRoller"), nullptr) << "no offer on the first level";
    EXPECT_NE(Widget(play, "MenuGame/Counter/copUI"), nullptr);
    EXPECT_NE(Widget(play, "MenuGame/Counter/iCop"), nullptr);
    EXPECT_NE(Widget(win, "MenuWin/bNext"), nullptr);
    EXPECT_NE(Widget(lose, "MenuLose/bRetry"), nullptr);
    Json settings = layoutOf("settings");
    for (const char* part : {"bSoundEffect", "bSoundMusic", "bVibration"})
        EXPECT_NE(Widget(settings, std::string("HLManager/SettingManager/panelBts/") + part), nullptr) << part;
    EXPECT_NE(Widget(settings, "HLManager/SettingManager/bClose"), nullptr);

    // The offer: exactly two cards, side by side, apart, centred, each with its icon, name and video mark.
    std::vector<const Json*> cards;
    for (const Json& w : offer["widgets"]) {
        std::string path = w["path"];
        if (w["kind"] == "button" && path.find("/Cards/Card") != std::string::npos && std::count(path.begin(), path.end(), '/') == 4)
            cards.push_back(&w);
    }
    ASSERT_EQ(cards.size(), 2u) << offer["widgets"];
    const Rect a = RectOf(*cards[0]), b = RectOf(*cards[1]);
    EXPECT_GT(b.x, a.right() + 8) << "the cards touch or overlap";
    EXPECT_NEAR(a.y, b.y, 0.5) << "the cards are not side by side";
    EXPECT_NEAR((a.x + b.right()) / 2, shape.width / 2.0f, 2) << "the pair is not centred";
    EXPECT_GT(a.w, shape.width * 0.25f) << "cards too small to read";
    EXPECT_NE((*cards[0])["text"], (*cards[1])["text"]) << "the same bonus twice";
    for (const Json* c : cards) {
        std::string path = (*c)["path"];
        Rect card = RectOf(*c);
        EXPECT_TRUE((*c)["text"] == "ROLLER" || (*c)["text"] == "FLY" || (*c)["text"] == "GIANT") << path << " shows no bonus name";
        EXPECT_TRUE(card.x >= 0 && card.right() <= shape.width && card.y >= 0 && card.bottom() <= shape.height) << path;
        for (const char* part : {"/iIcon", "/iVideo"}) {
            const Json* p = Widget(offer, path.substr(path.rfind("/Cards/")) + part);
            ASSERT_NE(p, nullptr) << path << part;
            Rect r = RectOf(*p);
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
    for (const Rect& card : {a, b}) {
        int face = 0, all = 0;
        for (int x = static_cast<int>(card.x + card.w * 0.2f); x < card.x + card.w * 0.8f; ++x, ++all)
            face += cardFace(picture.at(x, static_cast<int>(card.y + card.h * 0.08f)));
        EXPECT_GT(face, all * 9 / 10) << "no card face drawn at the top of the card's rectangle";
    }

    const Json* no = Widget(offer, "Bonuses/bNo");
    ASSERT_NE(no, nullptr) << "the decline button is shown after 1.5 s";
    EXPECT_GT(RectOf(*no).y, std::max(a.bottom(), b.bottom())) << "the decline button sits below the cards";
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreensTest, ::testing::ValuesIn(kShapes),
                         [](const ::testing::TestParamInfo<Shape>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return "Aspect" + n;
                         });
