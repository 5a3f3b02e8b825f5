/*
 * Runs the real game scene and drives Game through its states, by SetState, by Win and Lose, and
 * by menu clicks. A change of state is broadcast to subscribers before the menus switch, and
 * entering Home from another state throws away the old level and builds the one for the stored
 * level number. Winning raises that number at once, but the new map appears only on the return to
 * Home. StartGame has to come first in each test, since Game exists only once the scene is loaded.
 */
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/core/MenuHome.h"
#include "game/core/MenuLose.h"
#include "game/core/MenuWin.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/core/DataManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;
using States = Game::States;

namespace {

// Records what it hears, and what Game had already done when it heard it.
class Listener : public HLBehaviour {
    PLATFORM_REFLECT(Listener, HLBehaviour)
public:
    std::vector<std::pair<States, bool>> heard;  // state, win menu visible at broadcast time
    void Awake() override {
        HLBehaviour::Awake();
        // GAME must already be set when this runs, so a Listener can be created only after
        // StartGame.
        GAME->onStateChanged.Subscribe(*this, [this](States s) {
            heard.emplace_back(s, GAME->menuWin->gameObject()->activeSelf());
        });
    }
};
PLATFORM_DEFINE_TYPE(Listener)
void Listener::Reflect(TypeBuilder<Listener>&) {}

class GameStateTest : public game_test::GameFixture {
protected:
    // Dereferences the registry entry directly, so it is valid only while a game is loaded.
    Game& game() { return *HLBehaviour::GAME; }
    int Level() { return PlayerPrefs::GetInt("LEVEL1", 1); }
    // Counts Game's own transform and everything below it, which makes leftovers from an earlier
    // level show up as a higher total.
    size_t LevelObjectCount() {
        size_t n = 0;
        // A std::function gives the lambda a name it can call itself by.
        std::function<void(Transform*)> count = [&](Transform* t) {
            ++n;
            for (Transform* c : t->children()) count(c);
        };
        count(game().transform());
        return n;
    }
};

}  // namespace

TEST_F(GameStateTest, FirstFrameEntersHomeAndBuildsTheLevel) {
    StartGame();
    EXPECT_EQ(game().state(), States::Home);
    ASSERT_TRUE(game().trash);
    EXPECT_EQ(game().trash->parent(), game().transform());
    ASSERT_NE(game().map(), nullptr);
    EXPECT_EQ(game().map()->transform()->parent(), game().transform());
    // Map names count from 0 while levels count from 1: level 1 is "Map0" and level 3 is "Map2".
    EXPECT_EQ(game().map()->name(), "Map0");
    EXPECT_TRUE(Find("Decors/Suburb")->activeSelf());
    EXPECT_FALSE(Find("Decors/Downtown")->activeSelf());
    GameObject* horde = Find("Game/Trash/ZombieHorde");
    ASSERT_NE(horde, nullptr);
    EXPECT_EQ(horde->transform()->childCount(), 1);
    EXPECT_TRUE(game().menuHome->gameObject()->activeSelf());
    EXPECT_FALSE(game().menuGame->gameObject()->activeSelf());
    EXPECT_TRUE(Logged("[Maps/Map] : 10 Map load !"));
}

TEST_F(GameStateTest, BroadcastComesFirstAndSettingTheSameStateDoesNothing) {
    StartGame();
    auto* l = GameObject::Create("Listener")->AddComponent<Listener>();
    Map* map = game().map();
    game().SetState(States::Home);
    // The game is already in Home, so the call neither broadcasts nor rebuilds the map.
    EXPECT_TRUE(l->heard.empty());
    EXPECT_EQ(game().map(), map);  // no reset
    game().SetState(States::Playing);
    game().SetState(States::Win);
    ASSERT_EQ(l->heard.size(), 2u);
    // Entry 0 is the change to Playing. The flag is false because the listener ran before the win
    // menu was activated.
    EXPECT_EQ(l->heard[1], std::make_pair(States::Win, false));  // heard before the win menu showed
    EXPECT_TRUE(game().menuWin->gameObject()->activeSelf());
    EXPECT_FALSE(game().menuGame->gameObject()->activeSelf());
}

TEST_F(GameStateTest, WinStoresTheNextLevelAndOnlyWinAdvances) {
    StartGame();
    game().SetState(States::Playing);
    game().SetState(States::Lose);
    // Neither losing nor going back to Home from play moves the stored level.
    EXPECT_EQ(Level(), 1);
    game().SetState(States::Home);
    game().SetState(States::Playing);
    game().SetState(States::Home);  // back button
    EXPECT_EQ(Level(), 1);
    game().SetState(States::Playing);
    // Win() enters the Win state and stores the next level in the same call, before any return to
    // Home.
    game().Win();
    EXPECT_EQ(Level(), 2);
    // The horde is lost within the second before the win: Lose, then Win, and the level advances.
    game().SetState(States::Home);
    game().SetState(States::Playing);
    game().Lose();
    game().Win();
    EXPECT_EQ(game().state(), States::Win);
    EXPECT_EQ(Level(), 3);
    game().SetState(States::Home);
    EXPECT_EQ(game().map()->name(), "Map2");
}

TEST_F(GameStateTest, BannerIsSwitchedOnAtTheFirstPlayOfTheRunOnly) {
    StartGame();
    // Drops warnings from loading the scene, so the count below covers just the two plays.
    log.Clear();
    game().SetState(States::Playing);
    game().SetState(States::Home);
    game().SetState(States::Playing);
    // The unconfigured ads manager answers each banner request with its warning.
    EXPECT_EQ(log.Warnings().size(), 1u);
}

TEST_F(GameStateTest, ResetLeavesExactlyTheNewLevel) {
    StartGame();
    size_t first = LevelObjectCount();
    // Ref reads as false once its object is destroyed, so the old trash and map can be tested
    // after the reset; a raw pointer would dangle.
    Ref<Transform> oldTrash = game().trash;
    Ref<Map> oldMap = game().map();
    game().SetState(States::Playing);
    // An extra object under the trash stands for things spawned during play. It has to go with the
    // old trash, or the count below would be higher than the first.
    GameObject::Create("Leftover", game().trash.get());
    game().SetState(States::Home);
    EXPECT_FALSE(oldTrash);
    EXPECT_FALSE(oldMap);
    // No win happened, so the same level is rebuilt and the totals must match exactly.
    EXPECT_EQ(LevelObjectCount(), first);
    EXPECT_EQ(HLBehaviour::PLAYER->zombiesParent->childCount(), 1);
}

TEST_F(GameStateTest, MenuButtonsChangeTheStateThroughTheInterstitialChance) {
    StartGame();
    EXPECT_TRUE(game().menuHome->bPlay->Click());
    EXPECT_EQ(game().state(), States::Playing);
    EXPECT_TRUE(game().menuGame->bBack->Click());
    EXPECT_EQ(game().state(), States::Home);
    game().menuHome->bPlay->Click();
    game().SetState(States::Lose);
    // Click returns false for a button on an inactive menu, and the state stays Lose for the retry
    // click that follows.
    EXPECT_FALSE(game().menuWin->bNext->Click());  // hidden menu
    game().menuLose->bRetry->Click();
    EXPECT_EQ(game().state(), States::Home);
}

TEST_F(GameStateTest, MissingDecorIsReported) {
    StartGame();
    game().map();
    // Level 2's template names "Downtown"; rename that variant away.
    Find("Decors/Downtown")->name = "Elsewhere";
    PlayerPrefs::SetInt("LEVEL1", 2);
    // The map on screen was built for level 1. Setting Home again directly would do nothing, so
    // the game passes through Playing to force a rebuild with level 2.
    game().SetState(States::Playing);
    game().SetState(States::Home);
    EXPECT_TRUE(Logged("Decors do not have object Downtown"));
    // The missing decor is only logged; the map for level 2 is still built.
    EXPECT_EQ(game().map()->name(), "Map1");
}
