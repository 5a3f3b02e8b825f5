// The mediation service over its simulated network: initialisation, loads, full-screen
// advertisements and their events, the banner, and the network settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/device/MediationService.h"
#include "tests/support/TestSupport.h"

using namespace platform;
using Service = MediationService;

namespace {

// Eighty-six letters, because the key test below has 85 and 87 characters refused. A kKey of
// another length would leave the service uninitialised, and the tests that use it would see only
// failures.
const std::string kKey(86, 'k');
const std::string kInter = "inter-unit", kReward = "reward-unit", kBanner = "banner-unit";

// Both failure rates default to zero, so a test gets certain success unless it asks for failures.
// The times are the ones the tests count on: a load answers within 1 to 3 seconds, so Run(3)
// covers the slowest one, and a full-screen advertisement can be closed after 2 seconds.
MediationNetwork Network(float failure = 0, float displayFailure = 0) {
    MediationNetwork n;
    n.initDelay = 1;
    n.loadLatencyMin = 1;
    n.loadLatencyMax = 3;
    n.loadFailureRate = failure;
    n.displayFailureRate = displayFailure;
    n.interstitialSeconds = 10;
    n.rewardedSeconds = 20;
    n.closeDelay = 2;
    n.bannerRefreshSeconds = 30;
    return n;
}

// Each test drives one service by hand: it makes requests, advances time with Run and compares the
// recorded strings. Comparing the whole list checks order, duplicates and unwanted events
// together.
class MediationServiceTest : public ::testing::Test {
protected:
    // Everything the service reports, in order, as "kind unit".
    void Listen() {
        s.OnSdkInitializedEvent.Subscribe(owner, [this](Service::SdkConfiguration c) {
            events.push_back("init " + std::to_string(static_cast<int>(c.consentDialogState)));
        });
        // The unit of work is one set of full-screen events, shared by both formats. The inner
        // lambdas capture kind by value because they outlive this call, and the string it refers
        // to is a temporary built from the literal at the call.
        auto full = [this](Service::FullscreenEvents& e, const std::string& kind) {
            e.OnAdLoadedEvent.Subscribe(owner, [this, kind](std::string u, Service::AdInfo) { events.push_back(kind + " loaded " + u); });
            e.OnAdLoadFailedEvent.Subscribe(owner, [this, kind](std::string u, Service::ErrorInfo) { events.push_back(kind + " loadfailed " + u); });
            e.OnAdDisplayFailedEvent.Subscribe(owner, [this, kind](std::string u, Service::ErrorInfo, Service::AdInfo) {
                events.push_back(kind + " displayfailed " + u);
            });
            e.OnAdDisplayedEvent.Subscribe(owner, [this, kind](std::string u, Service::AdInfo) { events.push_back(kind + " displayed " + u); });
            e.OnAdHiddenEvent.Subscribe(owner, [this, kind](std::string u, Service::AdInfo) { events.push_back(kind + " hidden " + u); });
            e.OnAdClickedEvent.Subscribe(owner, [this, kind](std::string u, Service::AdInfo) { events.push_back(kind + " clicked " + u); });
        };
        full(s.Interstitial, "inter");
        full(s.Rewarded, "reward");
        // The reward event is the one that interstitials lack, so it is subscribed apart from the
        // shared set.
        s.Rewarded.OnAdReceivedRewardEvent.Subscribe(owner, [this](std::string u, Service::Reward, Service::AdInfo) {
            events.push_back("reward reward " + u);
        });
        s.Banner.OnAdLoadedEvent.Subscribe(owner, [this](std::string u, Service::AdInfo) { events.push_back("banner loaded " + u); });
        s.Banner.OnAdClickedEvent.Subscribe(owner, [this](std::string u, Service::AdInfo) { events.push_back("banner clicked " + u); });
    }
    // Settings and listeners are in place before initialisation begins, so the delay is the one in
    // n and no event is missed. After 1 second (50 frames) the init event has arrived; clearing it
    // lets a test compare the list with just its own events.
    void Start(const MediationNetwork& n = Network()) {
        s.Configure(n);
        Listen();
        s.SetSdkKey(kKey);
        s.InitializeSdk();
        Run(n.initDelay);
        events.clear();
    }
    // Advances real time in frames of 0.02 s.
    void Run(float seconds) {
        // The half rounds to the nearest whole frame. Without it, a quotient such as 0.98 / 0.02
        // that lands slightly under 49 would be cut to 48, and the tests that stop one frame
        // before a limit would shift.
        for (int i = 0, n = static_cast<int>(seconds / 0.02f + 0.5f); i < n; ++i) s.Update(0.02f);
    }
    // Ignores position and repetition, for steps where unrelated events are in the list as well.
    bool Saw(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    // Depends on the zero failure rate and on 3 seconds being the greatest latency in Network().
    // The loaded event is cleared so that the caller starts from an empty list.
    void LoadReadyInterstitial() {
        s.LoadInterstitial(kInter);
        Run(3);
        ASSERT_TRUE(s.IsInterstitialReady(kInter));
        events.clear();
    }

    test_support::LogCapture log;
    // Serves only as the object that subscriptions are made for; its settings are not the ones
    // given to the service. It is declared before s and is therefore destroyed after it.
    MediationNetwork owner;
    // The fixed seed makes the drawn latencies and failures repeat from run to run, which keeps
    // the measured failure rate below from varying.
    Service s{7};
    std::vector<std::string> events;
};

}  // namespace

TEST_F(MediationServiceTest, InitialisesOnceAfterItsDelayAndOnlyWithAWellFormedKey) {
    struct Case {
        std::string key;
        bool accepted;
    };
    // 40 + 5 + 41 = 86 characters, with the middle part covering a capital, digits, the hyphen and
    // the underscore. The refused keys each break one rule: 85 characters, 87 characters, 86 with
    // a plus sign, and none at all.
    const std::string ok = std::string(40, 'a') + "Z09-_" + std::string(41, 'b');
    for (const Case& c : {Case{ok, true}, Case{ok.substr(1), false}, Case{ok + "x", false},
                          Case{std::string(85, 'a') + "+", false}, Case{"", false}}) {
        // A new service for each key, since one that had accepted the first key would stay
        // initialised for the refused ones.
        Service service(1);
        service.Configure(Network());
        std::vector<int> states;
        service.OnSdkInitializedEvent.Subscribe(owner, [&](Service::SdkConfiguration cfg) { states.push_back(static_cast<int>(cfg.consentDialogState)); });
        service.SetSdkKey(c.key);
        service.InitializeSdk();
        service.InitializeSdk();  // a second call changes nothing
        // 49 frames are 0.98 seconds, one frame short of the delay of 1 second, so even the good
        // key must have reported nothing yet.
        for (int i = 0; i < 49; ++i) service.Update(0.02f);
        EXPECT_TRUE(states.empty()) << c.key;
        // Four more seconds go well past the delay. The list must then hold exactly one state for
        // the good key, which shows that the second InitializeSdk queued no second event, and none
        // for the others.
        for (int i = 0; i < 200; ++i) service.Update(0.02f);
        EXPECT_EQ(service.IsInitialized(), c.accepted) << c.key;
        EXPECT_EQ(states, c.accepted ? std::vector<int>{2} : std::vector<int>{}) << c.key;  // consent rules do not apply
    }
    // A refused key is reported without being written out.
    ASSERT_FALSE(log.Errors().empty());
    // The run of 85 letters matches the key that ends in a plus sign, so an error that quoted that
    // key would be found here.
    for (const auto& e : log.Errors()) EXPECT_EQ(e.text.find(std::string(85, 'a')), std::string::npos) << e.text;
}

// A thousand separate loads at a failure rate of 0.1, each answered exactly once and inside the
// latency window.
TEST_F(MediationServiceTest, LoadsAnswerAfterTheirLatencyAtTheConfiguredFailureRate) {
    Start(Network(0.1f));
    int loaded = 0, failed = 0;
    for (int i = 0; i < 1000; ++i) {
        events.clear();
        s.LoadInterstitial(kInter);
        s.LoadInterstitial(kInter);  // already loading: ignored
        // 0.98 and 2.02 seconds are 49 and 101 frames, together the 3 seconds of the greatest
        // latency. The first part ends one frame before the least latency, the second when the
        // slowest load must have answered.
        Run(0.98f);
        EXPECT_TRUE(events.empty()) << "answered before the least latency";
        Run(2.02f);
        // Fatal, because the next line reads events[0]. A count of two would mean that the
        // repeated load had been queued as well.
        ASSERT_EQ(events.size(), 1u);
        if (events[0] == "inter loaded " + kInter) {
            ++loaded;
            EXPECT_TRUE(s.IsInterstitialReady(kInter));
            s.ShowInterstitial(kInter);  // spend it so the next load is a new one
            // 501 frames, one more than the 10 seconds of an interstitial, so that it ends by
            // itself and the screen is free for the next round. Its display events are dropped by
            // the clear at the top of the loop.
            Run(10.02f);
        } else {
            EXPECT_EQ(events[0], "inter loadfailed " + kInter);
            EXPECT_FALSE(s.IsInterstitialReady(kInter));
            ++failed;
        }
    }
    // For 1000 draws at 0.1 the standard deviation is about 0.0095, so the margin of 0.03 is a
    // little over three of them.
    EXPECT_NEAR(failed / 1000.0, 0.1, 0.03);
    EXPECT_EQ(loaded + failed, 1000);

    // The same seed gives the same network.
    auto outcomes = [](uint32_t seed) {
        Service a(seed);
        MediationNetwork n = Network(0.5f);
        a.Configure(n);
        a.SetSdkKey(kKey);
        a.InitializeSdk();
        for (int i = 0; i < 50; ++i) a.Update(0.02f);
        std::string out;
        for (int k = 0; k < 20; ++k) {
            a.LoadRewardedAd(kReward);
            for (int i = 0; i < 150; ++i) a.Update(0.02f);
            out += a.IsRewardedAdReady(kReward) ? 'L' : 'F';
            if (a.IsRewardedAdReady(kReward)) {
                a.ShowRewardedAd(kReward);
                // 1001 frames are 20.02 seconds, just past the length of a rewarded video, so the
                // next load starts with nothing on screen.
                for (int i = 0; i < 1001; ++i) a.Update(0.02f);
            }
        }
        return out;
    };
    // Each call builds a new service, so a difference would mean that the draws depend on
    // something besides the seed and the requests.
    EXPECT_EQ(outcomes(3), outcomes(3));
}

TEST_F(MediationServiceTest, ARewardedVideoWatchedToTheEndReportsItsRewardBeforeItCloses) {
    Start();
    s.LoadRewardedAd(kReward);
    Run(3);
    ASSERT_TRUE(s.IsRewardedAdReady(kReward));
    events.clear();
    s.ShowRewardedAd(kReward);
    EXPECT_TRUE(events.empty()) << "events wait for the next pump, never inside the call";
    EXPECT_TRUE(s.fullscreenShown());
    // The show spends the video at once, before its displayed event has been delivered.
    EXPECT_FALSE(s.IsRewardedAdReady(kReward));
    EXPECT_EQ(s.fullscreenFormat(), Service::Format::Rewarded);
    s.Update(0.02f);
    EXPECT_EQ(events, std::vector<std::string>{"reward displayed " + kReward});
    // Only 0.02 of the 2 seconds before closing is allowed have passed, so the request is refused
    // and the video plays on.
    EXPECT_FALSE(s.CanCloseFullscreen());
    EXPECT_FALSE(s.CloseFullscreen());
    s.ClickFullscreen();
    // 995 frames after the first one make 19.92 seconds, which leaves 0.08 of the 20 and lies
    // inside the margin below. The 6 frames that follow reach 20.04 and end the video without a
    // call to close it.
    Run(19.9f);
    EXPECT_TRUE(s.fullscreenShown());
    EXPECT_NEAR(s.fullscreenSecondsLeft(), 0.1f, 0.03f);
    Run(0.12f);
    EXPECT_FALSE(s.fullscreenShown());
    // The reward stands before hidden, so code that resumes the game on hidden already knows
    // whether the reward was granted.
    EXPECT_EQ(events, (std::vector<std::string>{"reward displayed " + kReward, "reward clicked " + kReward,
                                                "reward reward " + kReward, "reward hidden " + kReward}));
}

TEST_F(MediationServiceTest, AnAdvertisementClosedEarlyGrantsNothingAndMustBeLoadedAgain) {
    Start();
    // Rewarded goes first and both formats share the service, so the second pass also shows that a
    // closed video leaves the screen free.
    for (Service::Format f : {Service::Format::Rewarded, Service::Format::Interstitial}) {
        const bool rewarded = f == Service::Format::Rewarded;
        const std::string unit = rewarded ? kReward : kInter, kind = rewarded ? "reward" : "inter";
        rewarded ? s.LoadRewardedAd(unit) : s.LoadInterstitial(unit);
        Run(3);
        events.clear();
        rewarded ? s.ShowRewardedAd(unit) : s.ShowInterstitial(unit);
        // 99 frames make 1.98 seconds, under the close delay of 2. The next two frames bring it to
        // 2.02, where closing is allowed.
        Run(1.98f);
        EXPECT_FALSE(s.CanCloseFullscreen());
        Run(0.04f);
        ASSERT_TRUE(s.CloseFullscreen());
        EXPECT_FALSE(s.fullscreenShown());
        // 30 seconds exceed both lengths, 20 and 10, so a countdown still running would have added
        // a reward or a second hidden event to the list.
        Run(30);  // the countdown of the closed advertisement reports nothing more
        EXPECT_EQ(events, (std::vector<std::string>{kind + " displayed " + unit, kind + " hidden " + unit}));
        EXPECT_FALSE(rewarded ? s.IsRewardedAdReady(unit) : s.IsInterstitialReady(unit));
    }
}

TEST_F(MediationServiceTest, RequestsThatCannotBeServedAreAnsweredWithFailures) {
    s.Configure(Network());
    Listen();
    // Before initialisation.
    s.LoadInterstitial(kInter);
    // One frame is enough: a request refused outright is answered at the next update and does not
    // wait for the load latency.
    s.Update(0.02f);
    EXPECT_EQ(events, std::vector<std::string>{"inter loadfailed " + kInter});
    s.SetSdkKey(kKey);
    s.InitializeSdk();
    Run(1);
    events.clear();
    // Nothing loaded; a unit of another format; another advertisement on screen.
    s.ShowInterstitial(kInter);
    s.Update(0.02f);
    EXPECT_EQ(events, std::vector<std::string>{"inter displayfailed " + kInter});
    LoadReadyInterstitial();
    // The same unit has just been loaded as an interstitial, so asking for it as a rewarded video
    // fails at the next update.
    s.LoadRewardedAd(kInter);
    s.Update(0.02f);
    EXPECT_EQ(events, std::vector<std::string>{"reward loadfailed " + kInter});
    s.LoadRewardedAd(kReward);
    Run(3);
    // Both shows fall between two updates. The first takes the screen as soon as it is called, so
    // the second is refused although its video is loaded.
    s.ShowInterstitial(kInter);
    s.ShowRewardedAd(kReward);
    s.Update(0.02f);
    // Searched for and not compared, because the list still holds the earlier load failure and the
    // events of the loads and the interstitial.
    EXPECT_TRUE(Saw("reward displayfailed " + kReward));
    EXPECT_TRUE(s.IsRewardedAdReady(kReward)) << "a refused show leaves the video loaded";

    // A display failure spends the advertisement.
    Service failing(2);
    // Loads cannot fail and displays cannot succeed, so the failure below comes from the display
    // alone. Unlike the refused show above, it uses up the loaded advertisement.
    failing.Configure(Network(0, 1));
    failing.SetSdkKey(kKey);
    failing.InitializeSdk();
    std::vector<std::string> got;
    failing.Interstitial.OnAdDisplayFailedEvent.Subscribe(owner, [&](std::string u, Service::ErrorInfo, Service::AdInfo) { got.push_back(u); });
    for (int i = 0; i < 50; ++i) failing.Update(0.02f);
    failing.LoadInterstitial(kInter);
    for (int i = 0; i < 150; ++i) failing.Update(0.02f);
    failing.ShowInterstitial(kInter);
    failing.Update(0.02f);
    EXPECT_EQ(got, std::vector<std::string>{kInter});
    EXPECT_FALSE(failing.fullscreenShown());
    EXPECT_FALSE(failing.IsInterstitialReady(kInter));
}

TEST_F(MediationServiceTest, AStalledNetworkAnswersNothingUntilItResumes) {
    Start();
    s.LoadInterstitial(kInter);
    // The stall begins after the request, so it catches a load already under way. Its 10 seconds
    // exceed the greatest latency of 3, yet the load is held back and not turned into a failure.
    s.SetStalled(true);
    Run(10);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(s.IsInterstitialReady(kInter));
    s.SetStalled(false);
    // Three seconds suffice however much of the latency was left when the stall began.
    Run(3);
    EXPECT_EQ(events, std::vector<std::string>{"inter loaded " + kInter});
}

TEST_F(MediationServiceTest, TheBannerShowsOnceLoadedAndRefreshesOnlyWhileShown) {
    Start();
    s.CreateBanner(kBanner, Service::BannerPosition::BottomCenter);
    // The wish to show is remembered: the banner appears when its load answers, with no second
    // ShowBanner. CreateBanner starts that load itself.
    s.ShowBanner(kBanner);
    EXPECT_FALSE(s.bannerVisible()) << "nothing loaded yet";
    Run(3);
    EXPECT_TRUE(s.bannerVisible());
    EXPECT_EQ(events, std::vector<std::string>{"banner loaded " + kBanner});
    // Clicked while visible and hidden before the next update; the click is still delivered, and
    // the later click on the hidden banner adds none.
    s.ClickBanner();
    s.HideBanner(kBanner);
    EXPECT_FALSE(s.bannerVisible());
    s.ClickBanner();  // a hidden banner cannot be clicked
    // Four refresh periods of 30 seconds pass without a new loaded event, since a hidden banner
    // does not refresh.
    Run(120);
    EXPECT_EQ(events, (std::vector<std::string>{"banner loaded " + kBanner, "banner clicked " + kBanner}));
    s.ShowBanner(kBanner);  // the refresh that fell due while hidden
    EXPECT_TRUE(s.bannerVisible()) << "the old advertisement stays up while the next loads";
    // The overdue refresh answers within these 3 seconds and is the second load. The next 33
    // seconds hold one period of 30 and the greatest latency of 3, which gives the third.
    Run(3);
    Run(33);
    EXPECT_EQ(std::count(events.begin(), events.end(), "banner loaded " + kBanner), 3);
}

TEST(MediationNetworkTest, SettingsOutsideTheirRangeAreRefusedByName) {
    struct Case {
        const char* field;
        float value;
    };
    for (const Case& c : {Case{"initDelay", -1}, Case{"loadLatencyMax", 0.5f}, Case{"loadFailureRate", 1.5f},
                          Case{"displayFailureRate", -0.1f}, Case{"interstitialSeconds", 31}, Case{"rewardedSeconds", 0},
                          Case{"closeDelay", -2}, Case{"bannerRefreshSeconds", 0}}) {
        test_support::TempDir dir;
        // One field per file, for example {"type": "MediationNetwork", "fields": {"initDelay":
        // -1.000000}}, so the error can only concern the field under test.
        std::string body = std::string(R"({"type": "MediationNetwork", "fields": {")") + c.field + "\": " + std::to_string(c.value) + "}}";
        std::filesystem::create_directories(dir.Path() / "Config");
        test_support::WriteBytes(dir / "Config/MediationNetwork.json", body);
        Resources::SetRoot(dir.Path().string());
        try {
            // The path is given without an extension, yet the error has to name the .json file as
            // well as the field.
            Resources::Load<MediationNetwork>("Config/MediationNetwork");
            ADD_FAILURE() << c.field << " accepted";
        } catch (const AssetError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("fields.") + c.field), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("MediationNetwork.json"), std::string::npos) << e.what();
        }
        // Resources is reached through static calls, so what one case loaded is cleared before the
        // next points it at another directory.
        Resources::Clear();
    }
    // A service keeps sound settings when handed bad ones.
    test_support::LogCapture log;
    Service s;
    MediationNetwork bad;
    // Set directly on the object, so the value does not pass through the file loader; Configure
    // has to check the range itself. It logs an error and keeps the settings it had, here the
    // defaults.
    bad.rewardedSeconds = 45;
    s.Configure(bad);
    EXPECT_EQ(s.network().rewardedSeconds, MediationNetwork().rewardedSeconds);
    EXPECT_FALSE(log.Errors().empty());
}
