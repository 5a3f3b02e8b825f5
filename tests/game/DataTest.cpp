/*
 * Checks what the data, settings and A/B testing components store in PlayerPrefs and read back:
 * defaults on an empty store, key composition, level stepping and clamping, deletion, the first
 * start time and the player's sample. Components are created inside each test, so values written
 * beforehand play the part of an earlier session. The sample tests fill the config first, then add
 * the root manager that points to it, then the A/B component.
 */
#include "gameutils/ABTestingManager.h"
#include "game/core/DataManager.h"
#include "gameutils/HLConfig.h"
#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/Random.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;
using Hollin::GameUtils::ABTestingManager;
using Hollin::GameUtils::HLConfig;
using Hollin::GameUtils::HLDataManager;
using Hollin::GameUtils::HLManager;

namespace {
// Starts the engine with an object named HLManager that carries no manager yet, so tests that
// don't need one run without it. The fixture owns the config and the manager gets a raw pointer.
// TearDown stops the engine before the members are destroyed, so the config outlives the manager.
class DataTest : public game_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartEngine();
        root = GameObject::Create("HLManager");
        config = std::make_unique<HLConfig>();
        data = GameObject::Create("Data")->AddComponent<DataManager>();
    }
    HLManager* AddRootManager() {
        auto* m = root->AddComponent<HLManager>();
        // The config is attached after AddComponent returns, so code that runs inside AddComponent
        // can't see it.
        m->hlConfig = config.get();
        return m;
    }
    GameObject* root = nullptr;
    std::unique_ptr<HLConfig> config;
    DataManager* data = nullptr;
};
}  // namespace

TEST_F(DataTest, FreshInstallReadsTheDefaults) {
    auto* settings = GameObject::Create("Settings")->AddComponent<HLDataManager>();
    EXPECT_EQ(data->GetLevel(), 1);
    EXPECT_EQ(data->GetPseudo(), "Player");
    EXPECT_EQ(data->GetNumCharacter(), -1);
    EXPECT_TRUE(settings->GetSoundEffect());
    EXPECT_TRUE(settings->GetSoundMusic());
    EXPECT_TRUE(settings->GetVibration());
    EXPECT_EQ(settings->GetLanguage(), "EN");
    EXPECT_TRUE(settings->GetGdprAds());
    EXPECT_TRUE(settings->GetGdprAnalytics());
    EXPECT_EQ(settings->GetInterstitialsNb(), 0);
    EXPECT_EQ(settings->GetRewardedsNb(), 0);
}

TEST_F(DataTest, KeysAreComposedAndBooleansReadTrueOnlyForOne) {
    data->SetInt("LEVEL", 4);
    // Keys get a "1" at the end, so "LEVEL" is stored as "LEVEL1". Character 0 below becomes
    // "NUMCHARACTER01": the number first, then the same ending.
    EXPECT_EQ(PlayerPrefs::GetInt("LEVEL1"), 4);
    data->UnlockNumCharacter(0);
    EXPECT_TRUE(PlayerPrefs::HasKey("NUMCHARACTER01"));
    // Stored before the settings component exists. Only 1 counts as true, so 2 reads false.
    PlayerPrefs::SetInt("SOUNDEFFECT1", 2);
    auto* settings = GameObject::Create("Settings")->AddComponent<HLDataManager>();
    EXPECT_FALSE(settings->GetSoundEffect());
    // The default of true is not used here because the key exists; the next check has no key and
    // falls back to it.
    EXPECT_FALSE(data->GetBool("SOUNDEFFECT", true));
    EXPECT_TRUE(data->GetBool("MISSING", true));
    settings->ToggleSoundEffect();  // reads false, so stores 1
    EXPECT_EQ(PlayerPrefs::GetInt("SOUNDEFFECT1"), 1);
}

TEST_F(DataTest, LevelStepsAndCharacterUnlocks) {
    // Level 1 is the floor: stepping back from it returns 1 again.
    EXPECT_EQ(data->PrevLevel(), 1);
    EXPECT_EQ(data->GetLevel(), 1);
    EXPECT_EQ(data->NextLevel(), 2);
    EXPECT_EQ(data->NextLevel(), 3);
    EXPECT_EQ(data->PrevLevel(), 2);
    EXPECT_FALSE(data->IsUnlockNumCharacter(3));
    EXPECT_TRUE(data->IsUnlockNumCharacter(0));  // character 0 unlocks on first ask
    data->UnlockNumCharacter(3);
    EXPECT_TRUE(data->IsUnlockNumCharacter(3));
}

TEST_F(DataTest, AStoredLevelOutsideTheLevelsIsReadClampedAndStepsOnFromThere) {
    struct Case {
        int stored, read, afterWin;
    };
    // A negative stored level such as -5 reads as 1, and a win then stores 2, not -4. At the upper
    // end the largest int reads as MAX_LEVEL, and the step after it gives the largest int without
    // wrapping to a negative number.
    const Case cases[] = {
        {std::numeric_limits<int>::max(), DataManager::MAX_LEVEL, std::numeric_limits<int>::max()},
        {std::numeric_limits<int>::min(), 1, 2},
        {-5, 1, 2},
        {0, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        PlayerPrefs::SetInt("LEVEL1", c.stored);
        EXPECT_EQ(data->GetLevel(), c.read);
        EXPECT_EQ(data->NextLevel(), c.afterWin);
        EXPECT_EQ(PlayerPrefs::GetInt("LEVEL1", 0), c.afterWin);
        EXPECT_GE(data->GetLevel(), 1);
    }
}

TEST_F(DataTest, DeleteAllNeedsForceAndClearsEveryOwner) {
    data->SetInt("LEVEL", 5);
    PlayerPrefs::SetInt("HL_PLAYER_LAUNCH_COUNT", 3);
    // Without the force argument the call leaves the stored level alone.
    data->DeleteAll();
    EXPECT_EQ(data->GetLevel(), 5);
    data->DeleteAll(true);
    EXPECT_EQ(data->GetLevel(), 1);
    // This key was written directly, not through the DataManager, and the forced delete removes it
    // too.
    EXPECT_FALSE(PlayerPrefs::HasKey("HL_PLAYER_LAUNCH_COUNT"));
}

TEST_F(DataTest, FirstStartTimeIsWrittenOnce) {
    PlayerPrefs::SetInt("TIMESTAMP1", 1000);
    auto* settings = GameObject::Create("Settings")->AddComponent<HLDataManager>();
    EXPECT_EQ(PlayerPrefs::GetInt("TIMESTAMP1"), 1000);
    // The clock is read twice, once in each operand, so one second of slack covers a tick between
    // the two readings.
    EXPECT_GE(settings->GetDiffTimestamp(), HLDataManager::GetTimestamp() - 1000 - 1);
    PlayerPrefs::DeleteKey("TIMESTAMP1");
    GameObject::Create("Settings2")->AddComponent<HLDataManager>();
    EXPECT_NEAR(PlayerPrefs::GetInt("TIMESTAMP1"), HLDataManager::GetTimestamp(), 2);
}

TEST_F(DataTest, NoSamplesConfiguredStoresTheEmptySample) {
    AddRootManager();
    auto* ab = root->AddComponent<ABTestingManager>();
    EXPECT_EQ(ab->GetPlayerSample(), "");
    // With no samples configured the key is still written, so its presence alone doesn't put the
    // player in a named sample.
    EXPECT_TRUE(PlayerPrefs::HasKey("HL_PLAYER_SAMPLE"));
    EXPECT_FALSE(ab->IsPlayerSample("sound"));
}

TEST_F(DataTest, SampleIsDrawnWithEqualSharesAndNeverChanges) {
    config->ABVersion = 3;
    // The spaces are trimmed and the version goes in front, giving "3-sound". A control group
    // joins the configured samples, so one sample means two halves.
    config->ABSamples = {" sound "};
    AddRootManager();
    // Find one seed whose first draw is below one half and one whose draw is above.
    unsigned low = 0, high = 0;
    // Zero marks a seed not found yet, which is why the search starts at 1.
    for (unsigned s = 1; s < 100 && (!low || !high); ++s) {
        Random::Seed(s);
        (Random::Value() < 0.5f ? low : high) = s;
    }
    for (auto [seed, expected] : {std::pair{low, "3-control"}, std::pair{high, "3-sound"}}) {
        // Removes the sample stored by the previous round, which would otherwise be kept and hide
        // the new draw.
        PlayerPrefs::DeleteKey("HL_PLAYER_SAMPLE");
        Random::Seed(seed);
        auto* ab = GameObject::Create("AB")->AddComponent<ABTestingManager>();
        EXPECT_EQ(ab->GetPlayerSample(), expected);
        EXPECT_EQ(ab->IsPlayerSample("sound"), std::string(expected) == "3-sound");
        EXPECT_EQ(ab->IsPlayerSampleContaine("sou"), std::string(expected) == "3-sound");
        auto* again = GameObject::Create("AB2")->AddComponent<ABTestingManager>();
        // With the other seed, a second draw would give the other sample, so an unchanged answer
        // shows the stored one was used.
        Random::Seed(seed == low ? high : low);
        EXPECT_EQ(again->GetPlayerSample(), expected);  // stored once per install
    }
}

TEST_F(DataTest, SampleIsLoggedOnTheManagersFirstFrame) {
    config->ABSamples = {"sound", "nosound"};
    AddRootManager();
    auto* ab = root->AddComponent<ABTestingManager>();
    // No seed is set here, so the log is compared with whichever sample was drawn.
    const std::string sample = ab->GetPlayerSample();
    ASSERT_FALSE(sample.empty());
    EXPECT_FALSE(Logged("[AB Testing] : "));  // not before the manager's first frame
    Frames(1);
    EXPECT_TRUE(Logged("[AB Testing] : " + sample));
}
