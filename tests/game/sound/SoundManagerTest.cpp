// The sound manager on the shipped scene and clips: the clip tables, the repeat window per name and
// key, positional sources, random folders, the switches that silence effects, and the music.
#include <gtest/gtest.h>

#include <set>

#include "game/core/Game.h"
#include "game/level/Map.h"
#include "gameutils/HLConfig.h"
#include "gameutils/HLDataManager.h"
#include "platform/assets/Resources.h"
#include "tests/game/sound/SoundFixture.h"

using namespace platform;
using Hollin::GameUtils::HLConfig;
using Hollin::GameUtils::SoundManager;
using Folder = SoundManager::EffectFolder;

namespace {

// StartSound comes first in every test here: until it has loaded the scene and run two frames,
// `sound` is null and there is no level to take a cop from.
class SoundManagerTest : public sound_test::SoundFixture {
protected:
    // A cop of the level, to attach sounds to.
    GameObject* Cop() const {
        // Null when the game has no map or the map has no cops, so the tests assert on the result
        // before attaching a source to it.
        auto* map = Hollin::HLBehaviour::GAME->map();
        return map && !map->cops().empty() ? map->cops().front()->gameObject() : nullptr;
    }
};

}  // namespace

// Checks that the same clip objects are reachable both by name and through the random folders, and
// that the tables are enough to keep them loaded.
TEST_F(SoundManagerTest, ClipTablesHoldEveryShippedFolderAndSurviveAnAssetRelease) {
    StartSound();
    auto* rc = sound->resources();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->gameObject()->name, "SoundResourcesManager");
    EXPECT_EQ(rc->transform()->parent(), sound->transform());
    EXPECT_TRUE(Logged("[Sounds/Effects] : 13 AudioClip load !"));
    EXPECT_TRUE(Logged("[Sounds/Musics] : 1 AudioClip load !"));

    // The order matters: position i here must be position i in `randomEffects`. The comparison
    // below is by address, so `randomEffects` has to point at these very tables, not at copies of
    // them.
    const std::vector<const Hollin::GameUtils::SoundResourcesManager::ClipTable*> folders = {
        &rc->kingIdles, &rc->peopleDeaths, &rc->zombieCrunches, &rc->zombieDeaths, &rc->zommbieIdles};
    ASSERT_EQ(rc->randomEffects.size(), folders.size());
    for (size_t i = 0; i < folders.size(); ++i) {
        EXPECT_EQ(rc->randomEffects[i], folders[i]) << "folder " << i;
        EXPECT_FALSE(folders[i]->empty()) << "folder " << i;
        for (const auto& [name, clip] : *folders[i]) {
            ASSERT_TRUE(rc->effects.count(name)) << name << " is played through the effects table";
            // Comparing pointers rather than names means a clip loaded a second time for the
            // effects table would fail.
            EXPECT_EQ(rc->effects.at(name).get(), clip.get());
        }
    }
    EXPECT_TRUE(rc->effects.count("GunShot"));
    EXPECT_TRUE(rc->musics.count("Theme"));
    EXPECT_TRUE(rc->zombieDeaths.count("ZombieDeath0"));

    // Nothing in the scene plays them yet; the tables alone keep them loaded.
    Resources::UnloadUnusedAssets();
    // `at` only proves the entry is there; the handle it returns must also still lead to a living
    // clip after the release.
    ASSERT_TRUE(rc->effects.at("GunShot"));
    sound->PlayEffect("GunShot");
    EXPECT_EQ(Plays("GunShot"), 1);
}

// Elements are stored under the name followed by the key, so "GunShot" with key "7" is "GunShot7".
// The window is measured in game time, at 0.02 s a frame.
TEST_F(SoundManagerTest, ARepeatOfTheSameNameAndKeyWithinTheWindowIsDropped) {
    StartSound();
    GameObject* cop = Cop();
    ASSERT_NE(cop, nullptr);
    // The cop's gun: full form, its instance number as the key.
    sound->PlayEffect("GunShot", 1, 1, cop, 10, false, "7", 0.03f);
    Frames(1);  // 0.02 s later
    sound->PlayEffect("GunShot", 1, 1, cop, 10, false, "7", 0.03f);
    EXPECT_EQ(Plays("GunShot7"), 1) << "the second shot within 0.03 s is dropped";
    sound->PlayEffect("GunShot", 1, 1, cop, 10, false, "8", 0.03f);
    EXPECT_EQ(Plays("GunShot8"), 1) << "another key has its own source";
    EXPECT_NE(Element("GunShot7")->audioSource.get(), Element("GunShot8")->audioSource.get());
    EXPECT_EQ(Element("GunShot7")->audioSource->gameObject()->name, "AudioSourceEffects-GunShot");
    Frames(1);  // 0.04 s after the first
    // This comes 0.04 s after the shot that played but only 0.02 s after the one that was dropped.
    // It must sound, so a dropped request does not start the window again.
    sound->PlayEffect("GunShot", 1, 1, cop, 10, false, "7", 0.03f);
    EXPECT_EQ(Plays("GunShot7"), 2);
    EXPECT_EQ(Element("GunShot7")->audioSource->voiceCount(), 2) << "a one-shot mixes with the one still sounding";

    // A window of 0 drops nothing, not even a second request in the same frame.
    sound->PlayEffect("GunShot", 1, "zero", 0);
    sound->PlayEffect("GunShot", 1, "zero", 0);
    EXPECT_EQ(Plays("GunShotzero"), 2);
}

// The repeat window runs on scaled time. At scale 0 the ten frames add nothing to it, so the
// second request still counts as 0 s after the first; two frames at scale 1 then add 0.04 s, which
// is past the 0.03 s window.
TEST_F(SoundManagerTest, WhileGameTimeStandsStillTheRepeatStaysDropped) {
    StartSound();
    sound->PlayEffect("GunShot", 1, "k", 0.03f);
    Time::timeScale = 0;  // a full-screen advertisement
    Frames(10);
    sound->PlayEffect("GunShot", 1, "k", 0.03f);
    EXPECT_EQ(Plays("GunShotk"), 1) << "0.2 s of real time are no game time";
    Time::timeScale = 1;
    Frames(2);
    sound->PlayEffect("GunShot", 1, "k", 0.03f);
    EXPECT_EQ(Plays("GunShotk"), 2);
}

// The object passed with the first request decides where the source hangs and how it is heard;
// later requests for the same name and key reuse that source as it is.
TEST_F(SoundManagerTest, APositionalSourceFollowsItsObjectAndKeepsItsSettings) {
    StartSound();
    GameObject* cop = Cop();
    ASSERT_NE(cop, nullptr);
    sound->PlayEffect("GunShot", 0.8f, 1.2f, cop, 10, false, "c", 0.03f);
    // A raw pointer, usable only while the cop exists: the source is a child of the cop and is
    // destroyed with it further down.
    AudioSource* source = Element("GunShotc")->audioSource.get();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->transform()->parent(), cop->transform());
    EXPECT_EQ(source->transform()->localPosition(), Vector3::zero());
    EXPECT_FLOAT_EQ(source->maxDistance, 10);
    EXPECT_FLOAT_EQ(source->spatialBlend, 1);
    EXPECT_FLOAT_EQ(source->volume, 0.8f);
    EXPECT_FLOAT_EQ(source->pitch, 1.2f);
    // No frame runs between the move and the check, so the source has to follow through its parent
    // transform and not through an update of the manager.
    cop->transform()->SetPosition(cop->transform()->position() + Vector3(3, 0, 0));
    EXPECT_LT(Vector3::Distance(source->transform()->position(), cop->transform()->position()), 1e-4f);

    // Two frames make 0.04 s, so the next request is outside the 0.03 s window and really reaches
    // the existing source.
    Frames(2);
    sound->PlayEffect("GunShot", 1, 1, "c", 0.03f);  // not positional this time
    EXPECT_EQ(Plays("GunShotc"), 2);
    EXPECT_EQ(source->transform()->parent(), cop->transform());
    EXPECT_FLOAT_EQ(source->spatialBlend, 1);
    EXPECT_FLOAT_EQ(source->maxDistance, 10);

    // The source goes with its character; the element stays and plays nothing.
    engine->scene().DestroyImmediate(cop);
    // The element's reference must read as empty once its source is destroyed. From here on
    // `source` dangles, so the checks go through the element.
    EXPECT_FALSE(Element("GunShotc")->audioSource);
    // Lets the window pass again, so that a missing source, and not the repeat rule, is what keeps
    // the next request from sounding. The request must not create a replacement source either.
    Frames(2);
    sound->PlayEffect("GunShot", 1, 1, "c", 0.03f);
    EXPECT_FALSE(Element("GunShotc")->audioSource);
}

// Draws are recognised by the keys they leave in `effects()`. The key is the single letter "k", so
// cutting the last character gives back the clip name: "ZombieDeath0k" becomes "ZombieDeath0".
TEST_F(SoundManagerTest, ARandomFolderPicksOnlyItsOwnClips) {
    StartSound();
    const auto& deaths = sound->resources()->zombieDeaths;
    std::set<std::string> heard;
    for (int i = 0; i < 40; ++i) sound->PlayRandomEffectInFolder(Folder::ZombieDeaths, 1, 1.5f, nullptr, 10, false, "k", 0);
    for (const auto& [key, element] : sound->effects()) {
        ASSERT_EQ(key.substr(key.size() - 1), "k");
        std::string name = key.substr(0, key.size() - 1);
        EXPECT_TRUE(deaths.count(name)) << name << " is not a zombie death";
        heard.insert(name);
    }
    // Each name heard is known to be in the folder, so equal sizes mean equal sets. The draw is
    // random: if it is even, a folder of 3 clips would miss a given one with a chance of (2/3)^40,
    // about 1 in 10 million.
    EXPECT_EQ(heard.size(), deaths.size()) << "every clip of the folder comes up in 40 draws";

    // A folder left without clips says so instead of picking from nothing.
    sound->resources()->zommbieIdles.clear();
    // Clearing the table is enough to empty the folder, because `randomEffects` points at the
    // table itself.
    sound->PlayRandomEffectInFolder(Folder::ZombieIdles, 1, 1);
    EXPECT_TRUE(Logged("[SOUNDMANAGER] EFFECT FOLDER EMPTY ZombieIdles"));
}

// Effects sound only when the application has them, the player has them on and the device is in
// the "sound" sample; the forced sample of the command line decides over the stored one.
TEST_F(SoundManagerTest, EffectsPlayOnlyWhenConfigurationSettingAndSampleAllow) {
    // One start of the game. An empty `storedSample` stores nothing, and `heard` is the expected
    // result both for the known sound and for the message about the unknown one.
    struct Case {
        const char* what;
        const char* storedSample;
        int storedSetting;  // -1: never stored
        bool configured;
        const char* forced;
        bool emptySamples;
        bool heard;
    };
    // The first row allows everything; the others each show what one switch or sample does. For
    // example, a stored "1-control" is silent by itself but heard when "sound" is forced, and "
    // nosound " silences a stored "1-sound" despite the blanks around it.
    const Case cases[] = {
        {"all on", "1-sound", -1, true, "", false, true},
        {"switched off by the player", "1-sound", 0, true, "", false, false},
        {"a stored 2 reads as off", "1-sound", 2, true, "", false, false},
        {"the application has no effects", "1-sound", -1, false, "", false, false},
        {"control sample", "1-control", -1, true, "", false, false},
        {"no-sound sample", "1-nosound", -1, true, "", false, false},
        {"forced into the sound sample", "1-control", -1, true, "sound", false, true},
        {"forced out of it", "1-sound", -1, true, " nosound ", false, false},
        {"no samples configured", "", -1, true, "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Settings stored by the previous row would otherwise carry over, and -1 would no longer
        // mean "never stored".
        store->DeleteAll();
        if (c.storedSetting >= 0) PlayerPrefs::SetInt("SOUNDEFFECT1", c.storedSetting);
        Hollin::GameUtils::ABTestingManager::forcedSample = c.forced;
        // The configuration is changed after the engine starts but before the scene loads, so the
        // scene's first frames already see the changed values.
        StartSound(c.storedSample, [&] {
            auto* cfg = Resources::Load<HLConfig>("Config/HLConfig");
            cfg->SoundEffect = c.configured;
            if (c.emptySamples) cfg->ABSamples.clear();
        });
        // Drops messages from the start and from earlier rows, so the "not found" line can only
        // come from the request below.
        log.Clear();
        sound->PlayEffect("GunShot");
        sound->PlayEffect("NoSuchSound");
        EXPECT_EQ(Plays("GunShot"), c.heard ? 1 : 0);
        // A silenced manager must return before it looks the name up, so an unknown name leaves no
        // message when effects are off.
        EXPECT_EQ(Logged("[SOUNDMANAGER] EFFECT NOT FOUND NoSuchSound"), c.heard) << "the switches come first";
        // The default "missing" tells a sample stored as an empty string from one that was never
        // stored.
        if (c.emptySamples) { EXPECT_EQ(PlayerPrefs::GetString("HL_PLAYER_SAMPLE", "missing"), ""); }
    }
}

// Two things can pause the music, an advertisement and the player's setting, and the setting wins:
// UnPauseMusic resumes the track only while music is switched on.
TEST_F(SoundManagerTest, MusicFollowsTheSettingsAndTheAdvertisements) {
    StartSound();
    sound->PlayMusic("Theme");
    AudioSource* music = sound->musicSource();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->gameObject()->name, "AudioSourceMusics");
    EXPECT_EQ(music->transform()->parent(), sound->transform());
    EXPECT_TRUE(music->loop);
    EXPECT_FLOAT_EQ(music->volume, 0.5f);
    EXPECT_TRUE(music->isPlaying());
    Frames(250);  // 5 s, past the 4 s of the track
    EXPECT_TRUE(music->isPlaying()) << "it loops";

    sound->PauseMusic();  // an advertisement starts
    EXPECT_TRUE(music->isPaused());
    sound->UnPauseMusic();  // and closes
    EXPECT_TRUE(music->isPlaying());

    auto* data = Hollin::GameUtils::HLManager::instance->dataManager.get();
    data->ToggleSoundMusic();  // the player switches music off
    // Brings the source in line with the changed setting. The track is paused, not stopped, so it
    // keeps its clip and can go on when the setting comes back.
    sound->CheckStartStopMusic();
    EXPECT_TRUE(music->isPaused());
    sound->UnPauseMusic();
    EXPECT_TRUE(music->isPaused()) << "an advertisement closing does not bring it back";
    data->ToggleSoundMusic();
    sound->CheckStartStopMusic();
    EXPECT_TRUE(music->isPlaying());

    // An unknown track must fail before the source is touched, so the clip that was playing stays
    // assigned.
    sound->PlayMusic("NoSuchTrack");
    EXPECT_TRUE(Logged("[SOUNDMANAGER] MUSIC NOT FOUND NoSuchTrack"));
    EXPECT_EQ(music->clip.get(), sound->resources()->musics.at("Theme").get()) << "the source keeps its track";
    // Stopping clears the clip but must leave the source object alive, since `music` is read again
    // right after.
    sound->StopMusic();
    EXPECT_FALSE(music->clip);
    EXPECT_FALSE(music->isPlaying());
}

// With the setting at 0 before the start, PlayMusic must not even create its source. The calls
// after it then run without one and must neither fail nor create it; the search by object name
// would catch a source that was made but not kept by the manager.
TEST_F(SoundManagerTest, WithMusicSwitchedOffNothingIsCreated) {
    PlayerPrefs::SetInt("SOUNDMUSIC1", 0);
    StartSound();
    sound->PlayMusic("Theme");
    EXPECT_EQ(sound->musicSource(), nullptr);
    sound->UnPauseMusic();
    sound->PauseMusic();
    sound->CheckStartStopMusic();
    sound->StopMusic();
    EXPECT_EQ(sound->musicSource(), nullptr);
    EXPECT_EQ(sound->transform()->Find("AudioSourceMusics"), nullptr);
}
