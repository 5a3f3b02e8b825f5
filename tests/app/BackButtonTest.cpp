// The back button (Escape in a window) on the game's own scene: it closes the mediation debugger, then
// the settings panel under it, one a press, and answers false once nothing is left to close (the
// window then closes).
#include "app/BackButton.h"

#include "tests/game/ads/AdsFixture.h"

namespace {

class BackButtonTest : public game_test::AdsFixture {};

TEST_F(BackButtonTest, ClosesTheDebuggerThenTheSettingsPanelThenLetsTheWindowClose) {
    StartAt(1);
    EXPECT_FALSE(horde::Back()) << "nothing over the home screen: back leaves the game";
    ASSERT_TRUE(ButtonAt("UI/MenuHome/bSetting")->Click());
    Frames(2);
    platform::Button* version = ButtonAt("HLManager/SettingManager/bVersion");
    ASSERT_TRUE(version->Click());
    Frames(2);
    ASSERT_TRUE(version->Click());
    Frames(1);
    ASSERT_TRUE(Find("MediationScreen/MediationDebugger")->activeSelf());

    EXPECT_TRUE(horde::Back());
    Frames(1);
    EXPECT_FALSE(Find("MediationScreen/MediationDebugger")->activeSelf());
    EXPECT_TRUE(Find("HLManager/SettingManager")->activeSelf()) << "one screen a press";

    EXPECT_TRUE(horde::Back());
    Frames(1);
    EXPECT_FALSE(Find("HLManager/SettingManager")->activeSelf());
    EXPECT_TRUE(ButtonAt("UI/MenuHome/bPlay")->CanBeClicked()) << "the home screen takes taps again";
    EXPECT_FALSE(horde::Back());
}

}  // namespace
