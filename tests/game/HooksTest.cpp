/*
 * Checks the launch and game counters kept by HLManager and the records AnalyticsManager writes as
 * one JSON object per line. Calling Launch again restarts the engine over the same store, which
 * imitates a second start of the app.
 */
#include <fstream>

#include "gameutils/AnalyticsManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin::GameUtils;

namespace {
class HooksTest : public game_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Must follow the base SetUp, whose reset empties recordFile, and come before Launch so
        // that no event is missed.
        AnalyticsManager::recordFile = dir / "analytics.jsonl";
        Launch();
    }
    void Launch() {
        StartEngine();
        GameObject* root = GameObject::Create("HLManager");
        // The analytics child is added first, so it is already in place when the manager is added
        // to the root.
        GameObject::Create("Analytics", root->transform())->AddComponent<AnalyticsManager>();
        manager = root->AddComponent<HLManager>();
    }
    std::vector<Json> Records() {
        std::vector<Json> out;
        std::ifstream in(dir / "analytics.jsonl");
        // A file that doesn't exist yet gives no lines, so the result is empty.
        for (std::string line; std::getline(in, line);) out.push_back(Json::parse(line));
        return out;
    }
    int Games() { return PlayerPrefs::GetInt("HL_PLAYER_GAME_COUNT"); }
    HLManager* manager = nullptr;
};
}  // namespace

TEST_F(HooksTest, LaunchCounterMarksTheFirstLaunchOnly) {
    EXPECT_TRUE(manager->IsFirstTimeAppLaunched());
    EXPECT_EQ(manager->GetPlayerLaunchCount(), 1);
    Launch();
    EXPECT_FALSE(manager->IsFirstTimeAppLaunched());
    EXPECT_EQ(manager->GetPlayerLaunchCount(), 2);
}

TEST_F(HooksTest, EachGameIsReportedOnceAtStartAndOnceAtEnd) {
    manager->OnGameFinished(true, 0);  // nothing started: ignored
    EXPECT_TRUE(Records().empty());
    manager->OnGameStarted(1);
    manager->OnGameStarted(1);  // already started: ignored
    EXPECT_EQ(Games(), 1);
    EXPECT_TRUE(manager->HasGameStarted());
    manager->OnGameFinished(true, 0);
    manager->OnGameStarted(2);
    EXPECT_EQ(Games(), 2);
    auto r = Records();
    // Two starts and one end: the ignored calls left no record.
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0]["event"], "game_start");
    EXPECT_EQ(r[0]["level"], 1);
    EXPECT_EQ(r[1]["event"], "game_end");
    EXPECT_EQ(r[1]["result"], "WIN");
    EXPECT_EQ(r[2]["level"], 2);
}
