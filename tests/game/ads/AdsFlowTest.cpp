// Advertising on the game's own scene: interstitial pacing in game time, the frozen clock and paused
// music while an advertisement is up, the game going on when the service fails or never answers,
// rewarded videos on the bonus cards, and the manager with no ad units.
#include "game/bonuses/BonusActivation.h"
#include "game/bonuses/BonusManager.h"
#include "game/bonuses/Bonuses.h"
#include "game/core/MenuHome.h"
#include "gameutils/GdprManager.h"
#include "gameutils/RateManager.h"
#include "gameutils/SettingManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "tests/game/ads/AdsFixture.h"

using namespace platform;
using namespace Hollin;
using Hollin::GameUtils::AdsManager;

namespace {

class AdsFlowTest : public game_test::AdsFixture {
protected:
    // Past the interval of the shipped configuration, with an interstitial loaded.
    void PastTheInterval() {
        Frames(static_cast<int>(Config().InterstitialInterval / 0.02f) + 60);
        ASSERT_TRUE(FramesUntil([&] { return service().IsInterstitialReady(ads().GetInterstitialKey()); }));
    }
    GameUtils::HLConfig& Config() { return *GameUtils::HLManager::instance->hlConfig; }
    // After any advertisement: the clock runs again and the music is back.
    void ExpectGameGoesOn() {
        EXPECT_EQ(Time::timeScale, 1.0f);
        EXPECT_FALSE(ads().musicPaused());
        EXPECT_FALSE(ads().IsInterstitialOrRewardedVisible());
    }
    int calls = 0;
    std::function<void()> action = [this] { ++calls; };
};

TEST_F(AdsFlowTest, InterstitialsArePacedInGameTimeAndFreezeTheGameWhileUp) {
    StartAt(1);
    PastTheInterval();
    // The first request of a run is refused, whatever else holds.
    EXPECT_FALSE(ads().IsInterstitial());
    EXPECT_FALSE(ads().ShowInterstitial(action));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(ads().IsInterstitial());
    EXPECT_TRUE(ads().ShowInterstitial(action));
    EXPECT_EQ(calls, 1);
    Frames(1);
    EXPECT_TRUE(ads().interstitialVisible);
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_TRUE(ads().musicPaused());
    EXPECT_TRUE(Find("MediationScreen/AdScreen")->activeInHierarchy());
    EXPECT_EQ(Pref("INTERSTITIALS_NB1"), 1);
    const float frozen = Time::time;
    Frames(50);
    EXPECT_EQ(Time::time, frozen);
    CloseAd();
    EXPECT_EQ(calls, 2);
    ExpectGameGoesOn();
    EXPECT_FALSE(Find("MediationScreen/AdScreen")->activeInHierarchy());

    // Inside the interval: refused at once, unless forced. Frozen time did not count toward it.
    ASSERT_TRUE(FramesUntil([&] { return service().IsInterstitialReady(ads().GetInterstitialKey()); }));
    EXPECT_FALSE(ads().ShowInterstitial(action));
    EXPECT_EQ(calls, 3);
    // The leader's climb freezes the game itself and sets the scale back in its continuation.
    Time::timeScale = 0;
    EXPECT_TRUE(ads().ShowInterstitial([this] {
        Time::timeScale = 1;
        ++calls;
    }, -1, true));
    Frames(1);
    EXPECT_TRUE(ads().interstitialVisible);
    CloseAd();
    EXPECT_EQ(calls, 4);
    ExpectGameGoesOn();
    EXPECT_EQ(Pref("INTERSTITIALS_NB1"), 2);

    // The app-rating request holds interstitials back.
    Frames(static_cast<int>(Config().InterstitialInterval / 0.02f) + 200);
    ASSERT_TRUE(ads().IsInterstitial());
    GameUtils::HLManager::instance->rateManager->isShow = true;
    EXPECT_FALSE(ads().ShowInterstitial(action));
    EXPECT_EQ(calls, 5);
}

TEST_F(AdsFlowTest, ADelayedInterstitialShowsTheOverlayUntilItStarts) {
    StartAt(1);
    PastTheInterval();
    GameObject* overlay = Find("HLManager/AdsManager/iInterstitial");
    EXPECT_FALSE(overlay->activeSelf());
    ads().ShowInterstitial(action);
    ASSERT_TRUE(ads().ShowInterstitial(action, 3));
    EXPECT_TRUE(overlay->activeSelf());
    Frames(148);  // 2.96 s of game time
    EXPECT_FALSE(service().fullscreenShown());
    EXPECT_TRUE(ads().musicPaused());
    Frames(3);
    EXPECT_TRUE(service().fullscreenShown());
    Frames(1);
    EXPECT_TRUE(ads().interstitialVisible);
    CloseAd();
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(calls, 2);
    ExpectGameGoesOn();

    // With no delay the overlay is not shown, and with 0 it is but the advertisement starts at once.
    Frames(static_cast<int>(Config().InterstitialInterval / 0.02f) + 200);
    ASSERT_TRUE(ads().ShowInterstitial(action, 0));
    EXPECT_TRUE(overlay->activeSelf());
    EXPECT_TRUE(service().fullscreenShown());
}

TEST_F(AdsFlowTest, AnInterstitialThatEndsByItselfAlsoGivesTheGameBack) {
    StartAt(1);
    PastTheInterval();
    ads().ShowInterstitial(action);
    ASSERT_TRUE(ads().ShowInterstitial(action));
    ASSERT_TRUE(FramesUntil([&] { return calls == 2; }, static_cast<int>(MediationNetwork::kMaxAdSeconds / 0.02f) + 5));
    ExpectGameGoesOn();
}

TEST_F(AdsFlowTest, TheGameGoesOnWhenTheServiceFailsOrNeverAnswers) {
    // The service reports a display failure.
    StartAt(1, ShippedNetwork(0, 1));
    PastTheInterval();
    ads().ShowInterstitial(action);
    ASSERT_TRUE(ads().ShowInterstitial(action));
    Frames(1);
    EXPECT_EQ(calls, 2);
    ExpectGameGoesOn();
    EXPECT_TRUE(Logged("[Ads] interstitial display failed"));
    bool rewarded = true;
    ASSERT_TRUE(FramesUntil([&] { return ads().IsRewardBasedVideo(); }));
    ASSERT_TRUE(ads().ShowRewarded([&](bool ok) { rewarded = ok; }));
    Frames(1);
    EXPECT_FALSE(rewarded);
    ExpectGameGoesOn();
    EXPECT_EQ(Pref("INTERSTITIALS_NB1") + Pref("REWARDEDS_NB1"), 0);

    // The service never answers a show: the game goes on after the display timeout, and an
    // advertisement that turns up late is still closed properly without running the flow twice.
    StartAt(1);
    calls = 0;
    PastTheInterval();
    ads().ShowInterstitial(action);
    ASSERT_TRUE(ads().ShowInterstitial(action));
    service().SetStalled(true);
    Frames(static_cast<int>(AdsManager::DISPLAY_TIMEOUT / 0.02f) - 2);
    EXPECT_EQ(calls, 1);
    Frames(3);
    EXPECT_EQ(calls, 2);
    ExpectGameGoesOn();
    EXPECT_TRUE(Logged("did not display the interstitial"));
    service().SetStalled(false);
    Frames(1);
    EXPECT_TRUE(ads().interstitialVisible);
    EXPECT_EQ(Time::timeScale, 0.0f);
    CloseAd();
    EXPECT_EQ(calls, 2);
    ExpectGameGoesOn();

    // The service never closes an advertisement on screen.
    Frames(static_cast<int>(Config().InterstitialInterval / 0.02f) + 200);
    ASSERT_TRUE(ads().ShowInterstitial(action));
    Frames(1);
    ASSERT_TRUE(ads().interstitialVisible);
    service().SetStalled(true);
    Frames(static_cast<int>(AdsManager::CLOSE_TIMEOUT / 0.02f) + 2);
    EXPECT_EQ(calls, 3);
    ExpectGameGoesOn();
    EXPECT_TRUE(Logged("did not close the interstitial"));
}

TEST_F(AdsFlowTest, FailedLoadsAreRetriedWithoutEndAndRequestsGoOnAtOnce) {
    StartAt(1, ShippedNetwork(1, 0));
    auto loads = [&](const std::string& unit) {
        for (const std::string& line : service().DebuggerLines())
            if (line.find(" " + unit + ":") != std::string::npos) return std::stoi(line.substr(line.find("loads ") + 6));
        return 0;
    };
    Frames(1500);  // 30 s: a load answers within 3 s and is retried 2 s later
    EXPECT_GE(loads(ads().GetInterstitialKey()), 6);
    EXPECT_GE(loads(ads().GetRewardedKey()), 6);
    EXPECT_FALSE(ads().ShowInterstitial(action));
    EXPECT_FALSE(ads().ShowInterstitial(action));
    bool rewarded = true;
    EXPECT_FALSE(ads().ShowRewarded([&](bool ok) { rewarded = ok; }));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(rewarded);
    ExpectGameGoesOn();
}

TEST_F(AdsFlowTest, ARewardedVideoOnABonusCardGrantsItsBonusOnlyWhenWatchedToTheEnd) {
    StartAt(2);
    Bonuses& panel = *game().menuHome->bonuses;
    Button* card = panel.cards()[static_cast<size_t>(panel.bonusIndexes[0])].get();
    auto* info = card->GetComponent<BonusActivation>();
    EXPECT_FALSE(card->interactable);
    ASSERT_TRUE(FramesUntil([&] { return card->interactable; }, 500)) << "a video becomes ready after its load latency";

    // Closed early: nothing granted, the card stays offered.
    ASSERT_TRUE(card->Click());
    Frames(1);
    EXPECT_TRUE(ads().rewardedVisible);
    EXPECT_EQ(Time::timeScale, 0.0f);
    EXPECT_EQ(Find("MediationScreen/AdScreen/tAdTitle")->GetComponent<Text>()->text, "REWARDED VIDEO");
    CloseAd();
    ExpectGameGoesOn();
    EXPECT_FALSE(game().bonusManager->GetBonus(info->bonus));
    EXPECT_NE(card->GetComponent<Image>()->color, Color(0, 1, 0, 1));
    EXPECT_FALSE(Find("UI/MenuHome/bPlay")->activeSelf());
    EXPECT_EQ(game().state(), Game::States::Home);

    // Watched to the end: the card turns green, its bonus is on and the play button fades in.
    ASSERT_TRUE(FramesUntil([&] { return card->interactable; }, 500));
    ASSERT_TRUE(card->Click());
    Frames(1);
    ASSERT_TRUE(ads().rewardedVisible);
    ASSERT_TRUE(FramesUntil([&] { return !ads().rewardedVisible; }, static_cast<int>(MediationNetwork::kMaxAdSeconds / 0.02f) + 5));
    ExpectGameGoesOn();
    EXPECT_TRUE(game().bonusManager->GetBonus(info->bonus));
    EXPECT_EQ(card->GetComponent<Image>()->color, Color(0, 1, 0, 1));
    EXPECT_TRUE(Find("UI/MenuHome/bPlay")->activeSelf());
    EXPECT_FALSE(Find("UI/MenuHome/Bonuses/bNo")->activeSelf());
    EXPECT_EQ(Pref("REWARDEDS_NB1"), 2);
}

TEST_F(AdsFlowTest, WithNoAdUnitsTheManagerStaysInactive) {
    StartAt(2, ShippedNetwork(), [](GameUtils::HLConfig& c) {
        c.AndroidInterstitial.clear();
        c.AndroidRewarded.clear();
        c.AndroidBanner.clear();
    });
    EXPECT_TRUE(Logged("[GameUtils][CONFIG][Ads] not init"));
    EXPECT_EQ(ads().GetInterstitialKey(), "");
    Frames(1500);
    EXPECT_FALSE(service().IsInitialized());
    EXPECT_FALSE(ads().ShowInterstitial(action));
    EXPECT_FALSE(ads().ShowInterstitial(action));
    EXPECT_EQ(calls, 2);
    bool result = true;
    EXPECT_FALSE(ads().ShowRewarded([&](bool ok) { result = ok; }));
    EXPECT_FALSE(result);
    for (const auto& card : game().menuHome->bonuses->cards())
        if (card->gameObject()->activeSelf()) { EXPECT_FALSE(card->CanBeClicked()) << card->gameObject()->name; }
    log.Clear();
    ads().HideBanner(false);
    EXPECT_TRUE(Logged("[GameUtils][CONFIG][Ads] not init"));
    EXPECT_FALSE(Find("MediationScreen/AdBanner")->activeSelf());
}

TEST_F(AdsFlowTest, TheBannerShowsAtSetUpAndThePrivacyButtonFollowsTheConsentRules) {
    StartAt(1);
    // Set up and asked to show, but not loaded yet: no empty strip in its place.
    ASSERT_TRUE(FramesUntil([&] { return service().IsInitialized(); }, 250));
    Frames(1);
    ASSERT_FALSE(service().bannerVisible());
    EXPECT_FALSE(Find("HLManager/AdsManager/iBanner")->activeSelf()) << "the strip shows before the banner has loaded";
    ASSERT_TRUE(FramesUntil([&] { return Find("MediationScreen/AdBanner")->activeSelf(); }, 250));
    Frames(1);
    EXPECT_TRUE(Find("HLManager/AdsManager/iBanner")->activeSelf());
    // Outside the consent rules: the privacy page, no banner change.
    ads().DisplayGDPR();
    EXPECT_EQ(device.opened, std::vector<std::string>{AdsManager::DATA_PRIVACY_URL});
    Frames(1);
    EXPECT_TRUE(Find("MediationScreen/AdBanner")->activeSelf());

    // Inside them: the consent screen, the banner out of the way until the player answers.
    MediationNetwork n = ShippedNetwork();
    n.consentApplies = true;
    StartAt(1, n);
    device.opened.clear();
    ASSERT_TRUE(FramesUntil([&] { return Find("MediationScreen/AdBanner")->activeSelf(); }, 250));
    EXPECT_TRUE(service().HasUserConsent());
    ads().DisplayGDPR();
    Frames(1);
    EXPECT_TRUE(device.opened.empty());
    EXPECT_FALSE(Find("MediationScreen/AdBanner")->activeSelf());
    GameUtils::GdprManager& gdpr = *GameUtils::HLManager::instance->gdprManager;
    ASSERT_TRUE(gdpr.IsShow());
    EXPECT_TRUE(Find("HLManager/GdprManager/Consent")->activeSelf());
    // The player turns personalised advertising off and accepts.
    ASSERT_TRUE(ButtonAt("HLManager/GdprManager/Consent/bGdprAds")->Click());
    EXPECT_EQ(Find("HLManager/GdprManager/Consent/bGdprAds")->GetComponent<Image>()->color, GameUtils::SettingManager::COLOR_OFF);
    ASSERT_TRUE(ButtonAt("HLManager/GdprManager/Consent/bAccept")->Click());
    EXPECT_FALSE(gdpr.IsShow());
    EXPECT_FALSE(Find("HLManager/GdprManager/Consent")->activeSelf());
    Frames(1);
    EXPECT_FALSE(service().HasUserConsent());
    EXPECT_EQ(Pref("GDPR_ADS1"), 0);
    EXPECT_EQ(Pref("GDPR_ANALYTICS1"), 1);
    EXPECT_TRUE(Find("MediationScreen/AdBanner")->activeSelf());
}

}  // namespace
