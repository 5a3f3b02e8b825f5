// The home screen of every shipped level is safe to look at: nobody fires, nobody falls, the leader
// waits for the play button however long the player takes and wherever the level's cops stand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/characters/Bullet.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/core/ResourcesManager.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "platform/core/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/storage/PlayerPrefs.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;

namespace {

class HomeScreenTest : public game_test::GameFixture {
protected:
    // The home screen of `level` shown for `seconds`: still there, with the level as it was built.
    void ExpectUntouchedHome(int level, int seed, float seconds) {
        Random::Seed(seed);
        PlayerPrefs::SetInt("LEVEL1", level);
        StartGame(static_cast<int>(seconds / 0.02f));
        Game* game = HLBehaviour::GAME.get();
        ASSERT_TRUE(game && game->map());
        EXPECT_EQ(game->state(), Game::States::Home);
        Controller* leader = HLBehaviour::PLAYER->GetLeader();
        ASSERT_TRUE(leader) << "the level was lost on the home screen";
        EXPECT_TRUE(leader->isAlive);
        EXPECT_EQ(HLBehaviour::PLAYER->zombiesParent->childCount(), 1u);
        std::vector<Bullet*> bullets;
        game->trash->gameObject()->GetComponentsInChildren<Bullet>(bullets, true);
        EXPECT_TRUE(bullets.empty()) << bullets.size() << " shots fired";
        std::vector<Controller*> figures;
        game->trash->gameObject()->GetComponentsInChildren<Controller>(figures, true);
        for (Controller* c : figures) {
            if (c == leader) continue;
            EXPECT_TRUE(c->isAlive && !c->isInfected) << c->transform()->GetPath();
        }
    }
};

// Each seed places the level's walking civilians and awake cops its own way.
class HomeScreenSeedTest : public HomeScreenTest, public ::testing::WithParamInterface<int> {};

TEST_P(HomeScreenSeedTest, NobodyShootsOrDiesBeforePlayStarts) {
    // Every map the content ships, as the game loads them (Maps/Map0 up to the first gap).
    StartGame(1);
    const int maps = static_cast<int>(HLBehaviour::RESOURCESMANAGER->mapCount());
    ASSERT_GT(maps, 0);
    for (int level = 1; level <= maps; ++level) {
        SCOPED_TRACE("level " + std::to_string(level) + " seed " + std::to_string(GetParam()));
        ExpectUntouchedHome(level, GetParam(), 10);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, HomeScreenSeedTest, ::testing::Values(3, 4, 9));

// Outside play nothing ends the level: a stray hit on the leader on the home or the win screen
// leaves it standing (and the win stays a win).
TEST_F(HomeScreenTest, TheLeaderCannotDieOutsidePlay) {
    for (Game::States state : {Game::States::Home, Game::States::Win}) {
        SCOPED_TRACE(static_cast<int>(state));
        StartGame(1);
        Game* game = HLBehaviour::GAME.get();
        if (state != Game::States::Home) game->SetState(state);
        Frames(150);  // past the two seconds in which a new zombie cannot die
        Controller* leader = HLBehaviour::PLAYER->GetLeader();
        ASSERT_TRUE(leader);
        leader->Die(nullptr);
        Frames(2);
        EXPECT_TRUE(leader->isAlive);
        EXPECT_EQ(HLBehaviour::PLAYER->GetLeader(), leader);
        EXPECT_EQ(game->state(), state);
    }
}

}  // namespace
