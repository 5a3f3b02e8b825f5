// The bot inside the test process, on the shipped game: what its lines report.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <algorithm>
#include <iterator>
#include <regex>
#include <set>

#include "app/Autoplay.h"
#include "game/core/Game.h"
#include "gameutils/ABTestingManager.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "platform/assets/SceneDump.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/RectTransform.h"
#include "tests/game/GameFixture.h"

namespace {

using namespace platform;
using namespace Hollin;

// The drawing code that uses RectTransform is not linked into this test; the scene's UI still names it,
// so its registration must be linked in.
[[maybe_unused]] const TypeInfo& kRectTransformType = RectTransform::StaticType();

class AutoplayTest : public game_test::GameFixture {};

// A level left through the back button is reported as it was when the bot gave up, not as the level
// that the tap builds anew.
TEST_F(AutoplayTest, AnAbandonedLevelIsReportedAsItWasLeft) {
    Random::Seed(1);
    StartGame(1);
    horde::Autoplay bot(1, 8.0f);
    int horde = -1, cops = -1;
    testing::internal::CaptureStdout();
    for (int frame = 0; frame < 5000 && !bot.done(); ++frame) {
        Game* game = HLBehaviour::GAME.get();
        if (game->state() == Game::States::Playing) {
            horde = HLBehaviour::PLAYER->zombiesParent->childCount();
            cops = static_cast<int>(game->map()->cops().size());
        }
        bot.BeforeFrame();
        if (bot.done()) break;
        Frames(1);
    }
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bot.done()) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(level 1: abandoned after [0-9.]+ s, horde (\d+), cops (\d+)/(\d+))")))
        << out;
    EXPECT_GT(horde, 1) << "the bot had bitten someone before giving up";
    EXPECT_EQ(std::stoi(m[1]), horde);
    EXPECT_EQ(std::stoi(m[2]), cops);
    EXPECT_EQ(HLBehaviour::GAME->state(), Game::States::Home);
    EXPECT_EQ(HLBehaviour::PLAYER->zombiesParent->childCount(), 1) << "the level was built anew";
}

}  // namespace

namespace {

// What a level starts with, apart from where the random draws put the figures: every object by path
// with its active flag and world scale, and the class-wide values.
std::multiset<std::string> LevelStart(Engine& engine) {
    std::multiset<std::string> out;
    auto round = [](const Json& v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f", v.get<double>());
        return std::string(buf);
    };
    for (const Json& o : SceneDump::Objects(engine.scene())) {
        const Json& s = o["scale"];
        const std::string path = o["path"].get<std::string>();
        // Which bonus cards the home menu offers is a random draw.
        const bool drawn = path.starts_with("UI/MenuHome/Bonuses/");
        out.insert(path + (drawn ? "" : o["activeSelf"].get<bool>() ? " on" : " off") + " scale " + round(s[0]) + " " +
                   round(s[1]) + " " + round(s[2]));
    }
    // References between the services name the same objects by path; their instance numbers differ.
    std::function<void(Json&)> dropIds = [&](Json& v) {
        if (v.is_object()) {
            v.erase("id");
            for (auto& [k, child] : v.items()) dropIds(child);
        } else if (v.is_array()) {
            for (Json& child : v) dropIds(child);
        }
    };
    Json statics = SceneDump::Statics();
    dropIds(statics);
    for (const auto& [cls, values] : statics.items()) out.insert(cls + " " + values.dump());
    return out;
}

}  // namespace

// Level after level in one process, each level starts as it would in a fresh run of the game.
TEST_F(AutoplayTest, EveryLevelStartsAsInAFreshRun) {
    constexpr int kLevels = 4;
    constexpr int kShown = 150;  // frames the home screen is left alone before a level is looked at
    std::vector<std::multiset<std::string>> played;
    // Every run in the same A/B sample: which one a new install draws depends on how many draws the
    // levels made before it, and the sample decides whether sounds (and their sources) exist.
    const auto sameSample = [] { PlayerPrefs::SetString(GameUtils::ABTestingManager::PLAYER_SAMPLE, "1-control"); };
    {
        sameSample();
        Random::Seed(2);
        StartGame(1);
        // No bonus cards: a level played with a bonus starts differently by design.
        horde::Autoplay bot(kLevels, 240, false);
        int homeFrames = 0;
        for (int frame = 0; frame < 200000 && !bot.done(); ++frame) {
            if (HLBehaviour::GAME->state() == Game::States::Home) {
                if (++homeFrames == kShown) played.push_back(LevelStart(*engine));
                if (homeFrames <= kShown) {
                    Frames(1);
                    continue;
                }
            } else {
                homeFrames = 0;
            }
            bot.BeforeFrame();
            Frames(1);
        }
        ASSERT_EQ(bot.wonLevels(), kLevels);
    }
    ASSERT_EQ(played.size(), static_cast<size_t>(kLevels));
    for (int level = 1; level < kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level + 1));
        StopEngine();
        store = KeyValueStore::Open(dir / ("fresh" + std::to_string(level) + ".db"));  // a new player's store
        PlayerPrefs::Use(store.get());
        PlayerPrefs::SetInt("LEVEL1", level + 1);
        sameSample();
        Random::Seed(5);
        StartGame(kShown);
        std::multiset<std::string> fresh = LevelStart(*engine);
        std::vector<std::string> onlyPlayed, onlyFresh;
        std::set_difference(played[level].begin(), played[level].end(), fresh.begin(), fresh.end(), std::back_inserter(onlyPlayed));
        std::set_difference(fresh.begin(), fresh.end(), played[level].begin(), played[level].end(), std::back_inserter(onlyFresh));
        std::string diff;
        for (const auto& l : onlyPlayed) diff += "  after earlier levels: " + l + "\n";
        for (const auto& l : onlyFresh) diff += "  fresh: " + l + "\n";
        EXPECT_TRUE(diff.empty()) << diff;
    }
}
