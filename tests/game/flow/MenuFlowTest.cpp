// The menus and the bonus offer on the game's own scene: the home screen's alternation between
// offering bonuses and granting the last ones again, the decline button, the draw of the cards.
#include <algorithm>
#include <set>

#include "game/bonuses/BonusActivation.h"
#include "game/bonuses/BonusBehaviour.h"
#include "game/bonuses/BonusManager.h"
#include "game/bonuses/Bonuses.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/core/MenuHome.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/core/DataManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/ui/Text.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/core/Random.h"
#include "platform/tween/TweenSystem.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/ui/Button.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;
using States = Game::States;
using Bonus = BonusManager::Bonus;

namespace {

// Writes a reflected field by name, as a scene file would.
void SetField(Object& owner, const std::string& field, const Json& value) {
    // A reading context for plain values only: a reference to another object would be left
    // unresolved, because ResolveLater does nothing here.
    struct Direct : ReadContext {
        Direct() : ReadContext("test") {}
        void ResolveLater(RefBase&, const Json&, const TypeInfo&) override {}
    } ctx;
    // The field is looked up by its reflected name, so a renamed field shows up as a failure
    // naming it. The assertion ends this helper only, and the calling test carries on with the
    // field unchanged.
    const FieldInfo* f = owner.GetType().FindField(field);
    ASSERT_NE(f, nullptr) << field;
    f->read(&owner, value, ctx);
}

class MenuFlowTest : public game_test::GameFixture {
protected:
    // These accessors follow the global game object at each call and check nothing, so they can be
    // used only once StartGame has loaded the scene.
    Game& game() { return *HLBehaviour::GAME; }
    MenuHome& home() { return *game().menuHome; }
    Bonuses& panel() { return *home().bonuses; }
    BonusManager& bonuses() { return *game().bonusManager; }
    Button* FindButton(const std::string& path) { return Find(path)->GetComponent<Button>(); }
    // The game scene on an engine with the systems the app installs for it.
    void StartGame() {
        // The tween and animation systems are installed before the scene loads, so its objects
        // find them from the start; the single frame then lets the scene begin. This function
        // hides the fixture's own StartGame, which takes an argument.
        StartEngine();
        InstallTweens(*engine);
        InstallAnimation(*engine);
        SceneLoader::Load("Scenes/Game");
        Frames(1);
    }
    void StartAtLevel(int level) {
        // The level is stored before the scene loads, because the home screen decides while
        // starting up whether to offer bonuses.
        PlayerPrefs::SetInt("LEVEL1", level);
        StartGame();
    }
    // The card buttons shown now, by name.
    std::vector<std::string> ShownCards() {
        std::vector<std::string> out;
        // Looks at each card's own switch, not at its parents, so a hidden panel does not change
        // the answer. Names come in the order of the panel's cards, not of the slots.
        for (const auto& b : panel().cards())
            if (b->gameObject()->activeSelf()) out.push_back(b->gameObject()->name);
        return out;
    }
    void Back() {
        ASSERT_TRUE(FindButton("UI/MenuGame/bBack")->Click());
    }
};

TEST_F(MenuFlowTest, AFreshInstallWaitsForThePlayButton) {
    StartGame();
    EXPECT_EQ(game().state(), States::Home);
    EXPECT_TRUE(Find("UI/MenuHome/bPlay")->activeInHierarchy());
    EXPECT_FALSE(Find("UI/MenuHome/Bonuses")->activeSelf());
    // 150 frames of 0.02 s are 3 s, enough to show that the home screen does not start the level
    // by itself.
    Frames(150);
    EXPECT_EQ(game().state(), States::Home);
    // No interstitial can be shown: the tap starts the level at once.
    ASSERT_TRUE(FindButton("UI/MenuHome/bPlay")->Click());
    // No frame runs between the tap and this check, so the state has to change inside the click.
    EXPECT_EQ(game().state(), States::Playing);
    EXPECT_TRUE(Find("UI/MenuGame")->activeSelf());
    EXPECT_FALSE(Find("UI/MenuHome")->activeSelf());
}

TEST_F(MenuFlowTest, FromLevelTwoTheOfferShowsTwoCardsAndTheDeclineButtonLater) {
    StartAtLevel(2);
    EXPECT_EQ(game().state(), States::Home);
    EXPECT_TRUE(Find("UI/MenuHome/Bonuses")->activeSelf());
    std::vector<std::string> shown = ShownCards();
    // Fatal, because the next lines read entries 0 and 1.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(panel().bonusIndexes[0], panel().bonusIndexes[1]);
    EXPECT_FALSE(Find("UI/MenuHome/bPlay")->activeSelf());
    EXPECT_FALSE(Find("UI/MenuHome/Bonuses/bNo")->activeSelf());

    // StartGame has already run one frame, so the button is still hidden at 71 frames, 1.42 s, and
    // must be there at 81, 1.62 s.
    Frames(70);  // 1.4 s
    EXPECT_FALSE(Find("UI/MenuHome/Bonuses/bNo")->activeSelf());
    Frames(10);
    ASSERT_TRUE(Find("UI/MenuHome/Bonuses/bNo")->activeSelf());
    // Checked before the tap too, so that the later match can only come from the tap.
    EXPECT_FALSE(Logged("HitNoThx"));
    ASSERT_TRUE(FindButton("UI/MenuHome/Bonuses/bNo")->Click());
    EXPECT_TRUE(Logged("HitNoThx"));
    EXPECT_EQ(game().state(), States::Playing);
    // HasBonus reports through both arguments, which therefore start as None.
    Bonus a = Bonus::None, b = Bonus::None;
    EXPECT_FALSE(bonuses().HasBonus(a, b));

    // A player who refuses every offer sees it again before the next level.
    Back();
    EXPECT_EQ(game().state(), States::Home);
    EXPECT_TRUE(Find("UI/MenuHome/Bonuses")->activeSelf());
    EXPECT_EQ(ShownCards().size(), 2u);
}

TEST_F(MenuFlowTest, CardsAreTappableOnlyWithARewardedVideoReady) {
    StartAtLevel(2);
    Frames(2);
    for (const auto& b : panel().cards())
        if (b->gameObject()->activeSelf()) {
            // Hidden cards are skipped. On a shown one the click itself must be refused, not just
            // drawn as disabled, and the game must stay on the home screen.
            EXPECT_FALSE(b->interactable);
            EXPECT_FALSE(b->Click());
        }
    EXPECT_EQ(game().state(), States::Home);
}

TEST_F(MenuFlowTest, AWonBonusRunsForTwoLevelsThenANewOfferComes) {
    StartAtLevel(2);
    // What a card watched to the end leaves behind: its bonus set and the panel's bonus running.
    bonuses().SetBonus(Bonus::Fly);
    // No card can be tapped in this setup, so the flag is written through reflection. Both halves
    // are needed to mimic a won card: the bonus in the manager and the panel's note that one is
    // running.
    SetField(panel(), "_bonusActive", true);
    ASSERT_TRUE(FindButton("UI/MenuHome/Bonuses/bNo")->gameObject()->GetComponent<Button>());
    // The state is set directly instead of pressing the decline button, which would mean refusing
    // the offer.
    game().SetState(States::Playing);
    EXPECT_TRUE(HLBehaviour::PLAYER->bonus->HasFly());

    // The next home screen grants the bonus again and starts at once, with no tap.
    Back();
    // The whole step happens within the click on the back button. The counter goes from 0 to 1
    // here and returns to 0 on the next visit, which is what makes the two kinds of home screen
    // alternate.
    EXPECT_EQ(game().state(), States::Playing);
    EXPECT_EQ(home().bonusAgainCounter(), 1);
    EXPECT_TRUE(bonuses().GetBonus(Bonus::Fly));
    EXPECT_TRUE(HLBehaviour::PLAYER->bonus->HasFly());
    EXPECT_FALSE(Find("UI/MenuHome/Bonuses")->activeSelf());

    // The one after clears it and offers again.
    Back();
    EXPECT_EQ(game().state(), States::Home);
    EXPECT_FALSE(bonuses().GetBonus(Bonus::Fly));
    EXPECT_TRUE(Find("UI/MenuHome/Bonuses")->activeSelf());
    EXPECT_EQ(ShownCards().size(), 2u);
    EXPECT_EQ(home().bonusAgainCounter(), 0);
}

TEST_F(MenuFlowTest, AnExcludedBonusIsNeverOffered) {
    StartAtLevel(2);
    // The offer for this level was already drawn when the scene started, so the exclusion shows
    // only in draws made after it. Each round resets the panel first to clear the previous cards.
    game().map()->excludedBonus = {Bonus::Giant};
    Random::Seed(5);
    // One draw could miss the giant card by luck; 200 draws from a fixed seed make the check
    // strong and repeatable.
    for (int i = 0; i < 200; ++i) {
        panel().Reset();
        panel().Activate();
        std::vector<std::string> shown = ShownCards();
        ASSERT_EQ(shown.size(), 2u);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "CardGiant"), 0);
        EXPECT_NE(shown[0], shown[1]);
    }
}

TEST_F(MenuFlowTest, AnOfferWithNoAllowedCardEndsWithEmptySlots) {
    StartAtLevel(2);
    // Slot 0 takes the giant card, and slot 1 then has nothing left, as a card is not offered
    // twice. The panel must leave the slot empty and log it instead of drawing forever.
    game().map()->excludedBonus = {Bonus::Roller, Bonus::Fly};  // only one card left
    panel().Reset();
    panel().Activate();
    EXPECT_EQ(ShownCards(), std::vector<std::string>{"CardGiant"});
    EXPECT_TRUE(Logged("no card may be offered in slot 1"));

    game().map()->excludedBonus = {Bonus::Roller, Bonus::Fly, Bonus::Giant};
    panel().Reset();
    panel().Activate();
    EXPECT_TRUE(ShownCards().empty());
    EXPECT_TRUE(Logged("no card may be offered in slot 0"));
}

TEST_F(MenuFlowTest, TheDrawFavoursEarlierCardsByOne) {
    StartAtLevel(2);
    Random::Seed(9);
    const int n = 60000;
    int count[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) ++count[panel().SelectIndex()];
    // The shares fit a draw from 0 to 29 compared by "at most" with the running sums 10, 20 and
    // 30: 0 to 10 gives 11 results, 11 to 20 gives 10, 21 to 29 gives 9. With 60000 draws the
    // random spread is about 0.002, so the 0.01 margin is roughly five times that.
    EXPECT_NEAR(count[0] / double(n), 11.0 / 30, 0.01);
    EXPECT_NEAR(count[1] / double(n), 10.0 / 30, 0.01);
    EXPECT_NEAR(count[2] / double(n), 9.0 / 30, 0.01);

    // All chances 0: every draw is card 0; a first card of chance 0 still wins a draw of 0.
    for (const auto& c : panel().bonusInfos()) c->chance = 0;
    for (int i = 0; i < 50; ++i) EXPECT_EQ(panel().SelectIndex(), 0);
    // Only the middle card has a chance now, yet card 0 should still take about one draw in ten,
    // the draw of 0. Missing it in 200 draws would have odds of less than one in a billion.
    panel().bonusInfos()[1]->chance = 10;
    bool firstDrawn = false;
    for (int i = 0; i < 200; ++i) firstDrawn = firstDrawn || panel().SelectIndex() == 0;
    EXPECT_TRUE(firstDrawn);
}

TEST_F(MenuFlowTest, EveryCountPlaysTheCounterAnimation) {
    StartGame();
    MenuGame& menu = *game().menuGame;
    ASSERT_TRUE(menu.copUIAnimator);
    EXPECT_EQ(menu.copUI->text, std::to_string(game().map()->copAmount));
    ASSERT_TRUE(FindButton("UI/MenuHome/bPlay")->Click());
    Frames(1);
    menu.SetCopUI(1);
    EXPECT_EQ(menu.copUI->text, "1");
    // The flag is set inside SetCopUI, but the animator changes state only when it next updates,
    // so the state's name is checked a frame later.
    EXPECT_TRUE(menu.copUIAnimator->GetBool("Kill"));
    Frames(1);
    EXPECT_EQ(menu.copUIAnimator->GetCurrentStateName(), "Kill");
}

TEST(BonusSet, ReportsUpToTwoActiveBonusesInOrder) {
    // This test needs no game scene, only an engine for the object to live in. Being declared
    // first, it outlives every use of the manager.
    platform::Engine engine;
    auto* m = GameObject::Create("B")->AddComponent<BonusManager>();
    struct Row {
        std::vector<Bonus> active;
        bool has;
        Bonus first, second;
    };
    // The reported order is fixed and does not follow the order of setting: giant then fly comes
    // back as fly, giant. With all three active, the giant is the one left out.
    const Row table[] = {
        {{}, false, Bonus::None, Bonus::None},
        {{Bonus::Giant}, true, Bonus::Giant, Bonus::None},
        {{Bonus::Giant, Bonus::Fly}, true, Bonus::Fly, Bonus::Giant},
        {{Bonus::Giant, Bonus::Roller, Bonus::Fly}, true, Bonus::Roller, Bonus::Fly},
    };
    for (const Row& r : table) {
        // One manager serves all rows, so each must start empty or it would inherit the bonuses of
        // the row before.
        m->ResetBonuses();
        for (Bonus b : r.active) m->SetBonus(b);
        Bonus a = Bonus::None, b = Bonus::None;
        EXPECT_EQ(m->HasBonus(a, b), r.has);
        EXPECT_EQ(a, r.first);
        EXPECT_EQ(b, r.second);
    }
    m->ResetBonuses();
    m->SetBonus(Bonus::Giant);
    EXPECT_TRUE(m->GetBonus(Bonus::Giant));
    EXPECT_FALSE(m->GetBonus(Bonus::Fly));
    EXPECT_FALSE(m->GetBonus(Bonus::Count));
    m->SetBonus(Bonus::Count);  // refused, not written past the set
    EXPECT_FALSE(m->GetBonus(Bonus::Count));
}

}  // namespace

// The home and win screens name the level; each count of the cops makes the counter hop and settle.
TEST_F(MenuFlowTest, TheScreensShowTheLevelAndTheCounterHopsOnEachCount) {
    StartAtLevel(3);
    EXPECT_EQ(Find("UI/MenuHome/tLevel")->GetComponent<Text>()->text, "LEVEL 3");
    game().SetState(States::Playing);
    // Winning raises the stored level from 3 to 4 while the screen must still say 3, so the text
    // cannot simply be read from the stored level afterwards.
    game().Win();
    EXPECT_EQ(Find("UI/MenuWin/iPanel/tLevel")->GetComponent<Text>()->text, "LEVEL 3") << "the level just won, not the next";
    EXPECT_EQ(HLBehaviour::DATAMANAGER->GetLevel(), 4);

    game().SetState(States::Playing);
    Transform* counter = Find("UI/MenuGame/Counter/copUI")->transform();
    game().menuGame->SetCopUI(2);
    float highest = 0;
    // The exact frame of the peak does not matter: the highest point over 10 frames, 0.2 s, is
    // kept. Another 30 frames, 0.6 s, must bring the counter back to its rest height of 0.
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        highest = std::max(highest, counter->localPosition().y);
    }
    EXPECT_GT(highest, 10) << "the counter did not hop";
    Frames(30);
    EXPECT_NEAR(counter->localPosition().y, 0, 1e-3) << "the counter did not settle back";
}
