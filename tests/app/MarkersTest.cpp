// The off-screen markers as the player sees them: levels 1, 5 and 10 played in a window under a virtual
// X display at the three phone and tablet shapes, a screenshot at the start of play and one after the
// leader has run a while. Each shot's JSON lists the cops the markers may point at (the awake ones)
// with where the camera sees them; every one outside the view has a marker on the screen, inside the
// safe area and off the HUD, and no cop in view has one. The cops come from the shipped map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/core/Reflection.h"
#include "platform/storage/KeyValueStore.h"
#include "tests/support/TestSupport.h"
#include "platform/core/ReflectionCodecs.h"

using platform::Json;

namespace {

struct Shape {
    const char* name;
    int width, height;
};
const Shape kShapes[] = {{"9x19.5", 540, 1170}, {"9x16", 720, 1280}, {"3x4", 900, 1200}};
const int kLevels[] = {1, 5, 10};

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    bool Overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

Rect RectOf(const Json& widget) {
    const Json& r = widget["rect"];
    return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// The awake cops the level starts with: its cops less the sleeping ones, as the shipped map says.
int AwakeCops(int level) {
    std::ifstream in(std::string(HORDE_SOURCE_ASSETS) + "/Maps/Map" + std::to_string(level - 1) + ".json");
    Json map = Json::parse(in);
    for (const Json& c : map["components"])
        if (c["type"] == "Map") {
            const Json& f = c["fields"];
            int cops = f.value("copAmount", 0), sleeping = f.value("sleepingCopsAmount", 0);
            return cops - std::min(cops, sleeping);
        }
    ADD_FAILURE() << "Map" << level - 1 << " has no Map component";
    return 0;
}

bool InView(const Json& viewport) {
    float x = viewport[0], y = viewport[1], z = viewport[2];
    return z > 0 && x >= 0 && x <= 1 && y >= 0 && y <= 1;
}

class MarkersTest : public ::testing::TestWithParam<std::tuple<Shape, int>> {};

}  // namespace

TEST_P(MarkersTest, EveryAwakeCopOutOfViewHasAMarkerAtTheEdgeAndNoneInViewHasOne) {
    const auto [shape, level] = GetParam();
    ASSERT_EQ(std::system("command -v xvfb-run >/dev/null 2>&1"), 0) << "xvfb-run is missing: run scripts/setup";
    std::string out = std::string(HORDE_BUILD_DIR) + "/screenshots/" + shape.name;
    std::filesystem::create_directories(out);
    test_support::TempDir dir;
    std::filesystem::create_directories(dir / "data");
    {
        auto store = platform::KeyValueStore::Open(dir / "data/prefs.db");
        ASSERT_TRUE(store);
        store->SetInt("LEVEL1", level);
    }
    // Level 1 waits for the play button; a later one offers bonuses first (declined once shown).
    const std::string start = level == 1 ? R"({"frames": 5}, {"tap": "bPlay"})" : R"({"seconds": 3.5}, {"tap": "bNo"})";
    const std::string base = out + "/markers-level" + std::to_string(level);
    const std::string script = "[" + start + R"(, {"frames": 40}, {"screenshot": ")" + base + R"(-start.png"}, )" +
                               R"({"stick": [0.6, 0.8]}, {"seconds": 2.5}, {"screenshot": ")" + base + R"(-run.png"}])";
    test_support::WriteBytes(dir / "markers.json", script);
    std::string cmd = std::string(HORDE_BINARY) + " --window --size " + std::to_string(shape.width) + "x" +
                      std::to_string(shape.height) + " --seed 7 --data-dir " + (dir / "data") + " --script " +
                      (dir / "markers.json") + " >" + (dir / "out.txt") + " 2>&1";
    ASSERT_EQ(test_support::RunUnderXvfb("1000x1400x24", cmd, dir / "status.txt"), 0) << test_support::ReadBytes(dir / "out.txt");

    const int awake = AwakeCops(level);
    for (const char* moment : {"start", "run"}) {
        SCOPED_TRACE(std::string(moment) + " of level " + std::to_string(level) + " at " + shape.name);
        std::ifstream in(base + "-" + moment + ".json");
        ASSERT_TRUE(in);
        Json layout = Json::parse(in);
        ASSERT_EQ(layout["state"], "Playing");
        const Json& targets = layout["targets"];
        // At the start every awake cop is pointed at or seen; later some may have been bitten.
        if (std::string(moment) == "start") EXPECT_EQ(static_cast<int>(targets.size()), awake) << targets;
        else EXPECT_LE(static_cast<int>(targets.size()), awake) << targets;

        std::vector<std::string> pointedAt;
        for (const Json& t : targets) {
            ASSERT_TRUE(t.contains("viewport")) << t;
            EXPECT_TRUE(Contains(t["path"], "Cop")) << t;
            const bool seen = InView(t["viewport"]);
            EXPECT_EQ(t.contains("marker"), !seen) << (seen ? "a cop in view has a marker: " : "a cop out of view has no marker: ") << t;
            if (!seen && t.contains("marker")) pointedAt.push_back(t["marker"]);
        }

        // The markers drawn: exactly the ones pointing at cops out of view, each wholly inside the
        // window's safe area and over none of the HUD's buttons, counters or the banner.
        std::vector<Rect> hud;
        std::vector<std::pair<std::string, Rect>> markers;
        for (const Json& w : layout["widgets"]) {
            const std::string path = w["path"];
            if (path.rfind("UI/MenuGame/Markers/Marker", 0) == 0 && !Contains(path, "/iIcon")) {
                EXPECT_EQ(w["kind"], "image");
                markers.emplace_back(path, RectOf(w));
            } else if (w["kind"] == "button" || Contains(path, "MenuGame/Counter") || Contains(path, "MenuGame/HordeCounter") ||
                       Contains(path, "iBanner")) {
                hud.push_back(RectOf(w));
            }
        }
        EXPECT_EQ(markers.size(), pointedAt.size());
        for (const auto& [path, r] : markers) {
            EXPECT_NE(std::find(pointedAt.begin(), pointedAt.end(), path), pointedAt.end()) << path << " points at nothing";
            EXPECT_TRUE(r.x >= 1 && r.y >= 1 && r.x + r.w <= shape.width - 1 && r.y + r.h <= shape.height - 1)
                << path << " at " << r.x << ", " << r.y << " is not inside the safe area";
            for (const Rect& h : hud) EXPECT_FALSE(r.Overlaps(h)) << path << " covers the HUD at " << h.x << ", " << h.y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(LevelsAndShapes, MarkersTest, ::testing::Combine(::testing::ValuesIn(kShapes), ::testing::ValuesIn(kLevels)),
                         [](const ::testing::TestParamInfo<MarkersTest::ParamType>& info) {
                             std::string n = std::get<0>(info.param).name;
                             for (char& c : n)
                                 if (c == '.') c = '_';
                             return "Level" + std::to_string(std::get<1>(info.param)) + "Aspect" + n;
                         });
