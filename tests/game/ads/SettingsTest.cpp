// The settings panel, the quality choice, the connectivity blocker and the haptics, on the game's own
// scene over a fake device.
#include "game/core/ManagerQualitySetting.h"
#include "game/level/Player.h"
#include "gameutils/ABTestingManager.h"
#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/I18nManager.h"
#include "gameutils/SettingManager.h"
#include "gameutils/VibrationManager.h"
#include "platform/render/QualitySettings.h"
#include "platform/ui/Image.h"
#include "tests/game/ads/AdsFixture.h"

using namespace platform;
using namespace Hollin;
using GameUtils::SettingManager;

namespace {

// Drives the settings panel, quality choice, connectivity blocker and haptics through the real
// scene: each test launches it with StartAt, steps the clock with Frames at 0.02 s a frame, and
// presses buttons found by their scene path. Results are read back from stored preferences, widget
// colours and active flags, the advertising service, or the haptics recorded by the fake device.
// Stored preferences outlive a second StartAt within a test, which is how a relaunch is played.
// Device values and configuration that matter at launch have to be set before or through StartAt.
class SettingsTest : public game_test::AdsFixture {
protected:
    static constexpr const char* kPanel = "HLManager/SettingManager";
    // Works only from the home screen, where the settings button lives. A failed ASSERT leaves
    // this helper alone, so the calling test still runs on.
    void OpenSettings() {
        ASSERT_TRUE(ButtonAt("UI/MenuHome/bSetting")->Click());
        Frames(1);
        ASSERT_TRUE(Find(kPanel)->activeSelf());
    }
    Color Tint(const std::string& name) {
        return Find(std::string(kPanel) + "/panelBts/" + name)->GetComponent<Image>()->color;
    }
    // Reads the object's own flag, not its parents': a child can count as shown while the group
    // around it is hidden.
    bool Shown(const std::string& path) { return Find(std::string(kPanel) + "/" + path)->activeSelf(); }
    // Returned by reference so that a test can clear the record between steps.
    std::vector<HapticKind>& haptics() { return device.haptics; }
};

TEST_F(SettingsTest, ThePanelOpensFromHomeItsSwitchesAreStoredAndARelaunchKeepsThem) {
    StartAt(1);
    EXPECT_FALSE(Find(kPanel)->activeSelf());
    OpenSettings();
    // The shipped configuration has A/B samples: the line ends with this install's sample.
    std::string sample = Hollin::GameUtils::BaseManager::HLMANAGER->abTestingManager->GetPlayerSample();
    ASSERT_FALSE(sample.empty());
    EXPECT_EQ(Find(std::string(kPanel) + "/bVersion/tVersion")->GetComponent<Text>()->text,
              "v2.3.4  sdk1.17.0 (" + sample + ")");
    for (const char* s : {"bSoundEffect", "bSoundMusic", "bVibration"}) EXPECT_EQ(Tint(s), SettingManager::COLOR_ON) << s;
    EXPECT_FALSE(Shown("panelBts/bLang"));  // one language only

    ASSERT_TRUE(ButtonAt(std::string(kPanel) + "/panelBts/bSoundEffect")->Click());
    ASSERT_TRUE(ButtonAt(std::string(kPanel) + "/panelBts/bSoundMusic")->Click());
    ASSERT_TRUE(ButtonAt(std::string(kPanel) + "/panelBts/bVibration")->Click());
    EXPECT_EQ(Pref("SOUNDEFFECT1"), 0);
    EXPECT_EQ(Pref("SOUNDMUSIC1"), 0);
    EXPECT_EQ(Pref("VIBRATION1"), 0);
    for (const char* s : {"bSoundEffect", "bSoundMusic", "bVibration"}) EXPECT_EQ(Tint(s), SettingManager::COLOR_OFF) << s;
    EXPECT_TRUE(haptics().empty()) << "switched off, the switch's own tap is not felt";
    Frames(2);
    ASSERT_TRUE(ButtonAt(std::string(kPanel) + "/panelBts/bVibration")->Click());
    // The whole record is compared, so this also proves that the three taps that switched things
    // off left nothing behind.
    EXPECT_EQ(haptics(), std::vector<HapticKind>{HapticKind::LightImpact});
    EXPECT_EQ(Tint("bVibration"), SettingManager::COLOR_ON);

    ASSERT_TRUE(ButtonAt(std::string(kPanel) + "/bClose")->Click());
    EXPECT_FALSE(Find(kPanel)->activeSelf());

    // A relaunch reads the stored switches.
    StartAt(1);
    OpenSettings();
    // Both sound switches were tapped once and stay off; vibration was tapped twice, so it comes
    // back on.
    EXPECT_EQ(Tint("bSoundEffect"), SettingManager::COLOR_OFF);
    EXPECT_EQ(Tint("bSoundMusic"), SettingManager::COLOR_OFF);
    EXPECT_EQ(Tint("bVibration"), SettingManager::COLOR_ON);
}

TEST_F(SettingsTest, TwoQuickTapsOnTheVersionLineOpenTheMediationDebugger) {
    struct Case {
        int framesApart;
        bool opens;
    };
    for (const Case& c : {Case{12, true}, Case{18, false}}) {  // 0.24 s and 0.36 s of game time
        StartAt(1);
        OpenSettings();
        Frames(250);  // the service is up; long past 0.3 s, so the first tap alone opens nothing
        Button* version = ButtonAt(std::string(kPanel) + "/bVersion");
        ASSERT_TRUE(version->Click());
        EXPECT_FALSE(service().mediationDebuggerShown());
        Frames(c.framesApart);
        ASSERT_TRUE(version->Click());
        // The service's flag changes within the tap itself, while the debugger's screen object
        // follows on the next frame, hence the step before it is checked.
        EXPECT_EQ(service().mediationDebuggerShown(), c.opens) << c.framesApart;
        Frames(1);
        EXPECT_EQ(Find("MediationScreen/MediationDebugger")->activeSelf(), c.opens);
        if (c.opens) {
            const std::string& text = Find("MediationScreen/MediationDebugger/tDebugger")->GetComponent<Text>()->text;
            EXPECT_NE(text.find("interstitial " + ads().GetInterstitialKey()), std::string::npos) << text;
            ASSERT_TRUE(ButtonAt("MediationScreen/MediationDebugger/bCloseDebugger")->Click());
            Frames(1);
            EXPECT_FALSE(Find("MediationScreen/MediationDebugger")->activeSelf());
        }
    }
    // Right after start, one tap within 0.3 s of game time 0 is enough.
    StartAt(1);
    OpenSettings();
    // Guards the premise: at 0.02 s a frame, a launch that took 15 frames or more would put the
    // tap outside the window. A single tap then counts as the second of a pair, as if the first
    // had come at time 0.
    ASSERT_LT(Time::time, 0.3f);
    ASSERT_TRUE(ButtonAt(std::string(kPanel) + "/bVersion")->Click());
    EXPECT_TRUE(service().mediationDebuggerShown());
}

TEST_F(SettingsTest, SwitchesFollowTheConfigurationAndTheLanguageButtonNeedsTwoLanguages) {
    StartAt(1, ShippedNetwork(), [](GameUtils::HLConfig& c) { c.Vibration = false; });
    // A colour that is neither the on nor the off tint, planted before the panel opens, so any
    // tinting of the disabled switch would show.
    Find(std::string(kPanel) + "/panelBts/bVibration")->GetComponent<Image>()->color = Color(0.1f, 0.2f, 0.3f, 1);
    OpenSettings();
    EXPECT_FALSE(Shown("panelBts/bVibration"));
    EXPECT_EQ(Tint("bVibration"), Color(0.1f, 0.2f, 0.3f, 1)) << "left alone";
    EXPECT_TRUE(Shown("panelBts"));

    StartAt(1, ShippedNetwork(), [](GameUtils::HLConfig& c) { c.SoundEffect = c.SoundMusic = c.Vibration = false; });
    OpenSettings();
    // With no switch and a single language the group has nothing to offer, so it is hidden as a
    // whole.
    EXPECT_FALSE(Shown("panelBts"));

    StartAt(1, ShippedNetwork(), [](GameUtils::HLConfig& c) { c.SoundEffect = c.SoundMusic = c.Vibration = false; });
    // Replaced after launch but before the panel opens, so the language button has to be decided
    // at opening.
    GameUtils::HLManager::instance->i18nManager->languages = {"EN", "FR"};
    OpenSettings();
    EXPECT_TRUE(Shown("panelBts"));
    ASSERT_TRUE(Shown("panelBts/bLang"));
    Image* flag = Find(std::string(kPanel) + "/panelBts/bLang")->GetComponent<Image>();
    EXPECT_EQ(flag->sprite, "Flags/EN");
    ASSERT_TRUE(ButtonAt(std::string(kPanel) + "/panelBts/bLang")->Click());
    EXPECT_EQ(PlayerPrefs::GetString("LANGUAGE1", ""), "FR");
    EXPECT_EQ(flag->sprite, "Flags/FR");
}

TEST_F(SettingsTest, QualityComesFromTheMeanOfTheMachinesMemories) {
    // The mean is system plus graphics memory, halved. 3001+2000 gives 2500.5 and is still Low,
    // 3002+2000 gives 2501 and is Medium; 8192+2309 gives 5250.5 and is Medium, 8192+2310 gives
    // 5251 and is High. The shader flag turns true between levels 44 and 45 and does not depend on
    // the quality: the two Medium rows differ in it.
    struct Case {
        int system, graphics, shader;
        ManagerQualitySetting::Quality quality;
        int level;
        bool goodShader;
    };
    using Q = ManagerQualitySetting::Quality;
    for (const Case& c : {Case{3000, 2000, 35, Q::Low, 0, false}, Case{3001, 2000, 44, Q::Low, 0, false},
                          Case{3002, 2000, 45, Q::Medium, 1, true}, Case{8192, 2309, 30, Q::Medium, 1, false},
                          Case{8192, 2310, 50, Q::High, 2, true}}) {
        // This static outlives the scene; without the reset, the true left by the row with level
        // 45 could carry over into the row with level 30.
        ManagerQualitySetting::goodShaderLvl = false;
        device.systemMemory = c.system;
        device.graphicsMemory = c.graphics;
        device.shaderLevel = c.shader;
        StartAt(1);
        ASSERT_TRUE(ManagerQualitySetting::instance);
        EXPECT_EQ(ManagerQualitySetting::instance->currentQuality(), c.quality) << c.system << "+" << c.graphics;
        EXPECT_EQ(QualitySettings::GetQualityLevel(), c.level) << c.system << "+" << c.graphics;
        EXPECT_EQ(ManagerQualitySetting::CheckShader(), c.goodShader) << c.shader;
    }
    // The flag and the quality level are global, so both are put back for the tests that run after
    // this one.
    ManagerQualitySetting::goodShaderLvl = false;
    QualitySettings::Reset();
}

TEST_F(SettingsTest, TheBlockerFollowsTheNetworkWhileTheHomeScreenShows) {
    StartAt(1);
    Frames(1);
    GameObject* canvas = Find("HLManager/NoInternetManager/Canvas");
    EXPECT_FALSE(canvas->activeSelf());
    device.reachable = false;
    Frames(1);
    EXPECT_TRUE(canvas->activeSelf());
    device.reachable = true;
    Frames(1);
    EXPECT_FALSE(canvas->activeSelf());
    // Away from home it keeps its last state.
    device.reachable = false;
    // No frame runs between the loss of the network and this click, so the last state seen at home
    // is "reachable" and the canvas must stay hidden.
    ASSERT_TRUE(ButtonAt("UI/MenuHome/bPlay")->Click());
    Frames(3);
    EXPECT_FALSE(canvas->activeSelf());
}

TEST_F(SettingsTest, HapticsRepeatWindowsAreKeptPerKindAndKey) {
    StartAt(1);
    Frames(1);
    GameUtils::VibrationManager& v = *GameUtils::HLManager::instance->vibrationManager;
    v.MediumImpact();
    Frames(1);  // 0.02 s later: inside the 0.03 s window
    v.MediumImpact();
    EXPECT_EQ(haptics(), std::vector<HapticKind>{HapticKind::MediumImpact});
    v.HeavyImpact();
    // Same frame as the heavy impact and only 0.02 s after the refused medium one, yet it passes,
    // because key "7" has a window of its own.
    v.MediumImpact(0.03f, "7");
    EXPECT_EQ(haptics(), (std::vector<HapticKind>{HapticKind::MediumImpact, HapticKind::HeavyImpact, HapticKind::MediumImpact}));
    Frames(1);
    // Now 0.04 s after the first medium impact but 0.02 s after the refused one: a refused call
    // does not restart the window, nor does the one under key "7".
    v.MediumImpact();
    EXPECT_EQ(haptics().size(), 4u) << "past the window";
    haptics().clear();
    for (float impact : {0.9f, 0.5f, 0.1f}) {
        // Two frames are 0.04 s, longer than the 0.03 s window, so no impact can be swallowed as a
        // repeat.
        Frames(2);
        v.SmartImpact(impact);
    }
    EXPECT_EQ(haptics(), (std::vector<HapticKind>{HapticKind::HeavyImpact, HapticKind::MediumImpact, HapticKind::LightImpact}));

    // The horde's shake goes through the same gate; the player's switch turns it all off.
    haptics().clear();
    Frames(2);
    HLBehaviour::PLAYER->Vibrate(true);
    Frames(2);
    HLBehaviour::PLAYER->Vibrate(false);
    EXPECT_EQ(haptics(), (std::vector<HapticKind>{HapticKind::HeavyImpact, HapticKind::MediumImpact}));
    GameUtils::HLManager::instance->dataManager->ToggleVibration();
    // Waits out the repeat window, so the silence that follows can only come from the switch.
    Frames(2);
    v.Success();
    HLBehaviour::PLAYER->Vibrate(true);
    EXPECT_EQ(haptics().size(), 2u);
}

}  // namespace
