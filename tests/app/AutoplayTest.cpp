// The bot inside the test process, on the shipped game: what its lines report.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "app/Autoplay.h"
#include "game/core/Game.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "platform/core/Random.h"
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
