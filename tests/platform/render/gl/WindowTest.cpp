// The game in its window, under a virtual X display: scripted screenshots of the home screen and of a
// level in play must be real pictures of the game, and a headless run must refuse a screenshot.
#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <set>

#include "tests/platform/render/gl/PngTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

struct ProgramRun {
    int code;
    std::string log;
};

class WindowTest : public ::testing::Test {
protected:
    // Under xvfb-run (`prefix` "xvfb") the program's own exit status, not xvfb-run's.
    ProgramRun Horde(const std::string& prefix, const std::string& args) {
        const std::string err = dir / "stderr.txt";
        std::string cmd = std::string(HORDE_BINARY) + " --seed 7 --data-dir " + (dir / "data") + " " + args + " 2>" + err + " >" +
                          (dir / "stdout.txt");
        if (prefix == "xvfb") return {test_support::RunUnderXvfb("800x1400x24", cmd, dir / "status.txt"), test_support::ReadBytes(err)};
        int status = std::system((prefix + cmd).c_str());
        return {WEXITSTATUS(status), test_support::ReadBytes(err)};
    }
    std::string Script(const std::string& json) {
        std::string path = dir / "script.json";
        test_support::WriteBytes(path, json);
        return path;
    }
    static bool HaveXvfb() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }
    // A portrait screen big enough for the window, 24-bit so GL gets an RGB visual.
    static std::string Xvfb() { return "xvfb"; }
    test_support::TempDir dir;
};

// Pixels of the button face colour (a warm orange) in the given band of rows.
int ButtonPixels(const gl_test::Image& img, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.width; ++x) {
            const uint8_t* p = img.at(x, y);
            if (p[0] > 200 && p[1] > 120 && p[1] < 210 && p[2] < 110) ++n;
        }
    return n;
}

// How many distinct colours (quantised to 5 bits a channel) the image holds: a blank or flat frame has a handful.
size_t Colours(const gl_test::Image& img) {
    std::set<uint32_t> seen;
    for (int y = 0; y < img.height; y += 2)
        for (int x = 0; x < img.width; x += 2) {
            const uint8_t* p = img.at(x, y);
            seen.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
        }
    return seen.size();
}

}  // namespace

TEST_F(WindowTest, ScreenshotsShowTheHomeScreenAndALevelInPlay) {
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed (scripts/setup installs it)";
    std::string home = dir / "home.png", level = dir / "level.png";
    std::string script = Script(R"([{"frames": 5}, {"screenshot": ")" + home + R"("}, {"tap": "bPlay"}, {"frames": 75},
                                    {"screenshot": ")" + level + R"("}])");
    ProgramRun r = Horde(Xvfb(), "--window --script " + script);
    ASSERT_EQ(r.code, 0) << r.log;
    ASSERT_NE(r.log.find("window "), std::string::npos) << "the run did not open a window:\n" << r.log;

    gl_test::Image h = gl_test::ReadPng(home), l = gl_test::ReadPng(level);
    ASSERT_GT(h.width, 0) << "not a valid PNG: " << home;
    ASSERT_GT(l.width, 0) << "not a valid PNG: " << level;
    EXPECT_GT(h.height, h.width) << "the window is portrait";
    EXPECT_EQ(l.width, h.width);

    // Home: buttons stacked in the lower part of the screen, nothing of them in the upper third.
    EXPECT_GT(ButtonPixels(h, h.height / 2, h.height), h.width * 20) << "no buttons at the bottom of the home screen";
    EXPECT_LT(ButtonPixels(h, 0, h.height / 3), h.width) << "button colour where no button should be";

    // In play: the scene is drawn (many colours: lit shapes, shadows) and the counter panel is at the top.
    EXPECT_GT(Colours(l), 40u) << "the level frame looks blank";
    int panel = 0;  // the counter's dark panel with white digits, in the top eighth
    for (int y = 0; y < l.height / 8; ++y)
        for (int x = l.width / 3; x < 2 * l.width / 3; ++x) {
            const uint8_t* p = l.at(x, y);
            if (p[0] > 230 && p[1] > 230 && p[2] > 230) ++panel;
        }
    EXPECT_GT(panel, 50) << "no counter text at the top of the level";
}

TEST_F(WindowTest, HeadlessRunRefusesAScreenshotNamingTheStep) {
    std::string script = Script(R"([{"frames": 1}, {"screenshot": "x.png"}])");
    ProgramRun r = Horde("", "--headless --script " + script);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.log.find("script step [1]: no window to take a screenshot of"), std::string::npos) << r.log;
}

TEST_F(WindowTest, APressNeedsAWindowAndAButtonDrawnOnIt) {
    ProgramRun r = Horde("", "--headless --script " + Script(R"([{"frames": 1}, {"press": "bPlay"}])"));
    EXPECT_EQ(r.code, 1) << r.log;
    EXPECT_NE(r.log.find("script step [1]: no window to press on"), std::string::npos) << r.log;
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is missing";
    r = Horde(Xvfb(), "--window --size 540x1170 --script " + Script(R"([{"frames": 2}, {"press": "bRetry"}])"));
    EXPECT_EQ(r.code, 1) << r.log;
    EXPECT_NE(r.log.find("script step [1]: no button named \"bRetry\" on the screen"), std::string::npos) << r.log;
    r = Horde(Xvfb(), "--window --size 540x1170 --script " + Script(R"([{"frames": 2}, {"press": [540, 100]}])"));
    EXPECT_EQ(r.code, 1) << r.log;
    EXPECT_NE(r.log.find("lies outside the 540x1170 window"), std::string::npos) << r.log;
}

TEST_F(WindowTest, AskedForAWindowWithoutADisplayFailsClearly) {
    ProgramRun r = Horde("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ", "--window --frames 1");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.log.find("--window: no display"), std::string::npos) << r.log;
}
