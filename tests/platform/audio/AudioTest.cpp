// Clips from the resource store, sources and the listener, over the null backend (which keeps time)
// and OpenAL Soft's loopback device (which really mixes, into a WAV file read back here).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "platform/assets/Resources.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/WavFile.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/time/Time.h"
#include "tests/support/TestSupport.h"

using namespace platform;

namespace {

constexpr int kRate = 22050;

// A sine tone at full scale, mono.
std::vector<int16_t> Tone(float seconds, float hz = 440) {
    std::vector<int16_t> s(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(30000 * std::sin(2 * M_PI * hz * i / kRate));
    return s;
}

void WriteClip(const std::string& file, const std::vector<int16_t>& samples) {
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    WavWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(file, 1, kRate, error)) << error;
    w.Write(samples.data(), samples.size());
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<Engine>();
        Resources::SetRoot(dir / "assets");
    }
    void TearDown() override {
        engine.reset();
        Resources::Clear();
    }
    AudioSystem& Install(const AudioOutput& out) { return InstallAudio(*engine, out); }
    void Run(float seconds) {
        for (int i = 0, n = static_cast<int>(std::lround(seconds / 0.02f)); i < n; ++i) engine->Frame(0.02f);
    }
    AudioSource* Source(const Vector3& at, AudioClip* clip) {
        GameObject* go = GameObject::Create("Source");
        go->transform()->SetPosition(at);
        auto* s = go->AddComponent<AudioSource>();
        s->clip = clip;
        return s;
    }

    test_support::TempDir dir;
    test_support::LogCapture log;
    std::unique_ptr<Engine> engine;
};

// Peak of one channel (0 left, 1 right) of a stereo recording between two times.
int Peak(const PcmData& pcm, float from, float to, int channel) {
    size_t a = static_cast<size_t>(std::max(0.0f, from) * pcm.sampleRate), b = static_cast<size_t>(to * pcm.sampleRate);
    int peak = 0;
    for (size_t f = a; f < b && f < pcm.frames(); ++f) peak = std::max(peak, std::abs(static_cast<int>(pcm.samples[f * 2 + channel])));
    return peak;
}

}  // namespace

TEST_F(AudioTest, ClipsLoadByPathAndFolderTreesInOrder) {
    WriteClip(dir / "assets/Sounds/Beep.wav", Tone(0.5f));
    WriteClip(dir / "assets/Sounds/Deep/Boop.wav", Tone(0.25f));
    WriteClip(dir / "assets/Sounds/Alpha/Zed.wav", Tone(0.1f));
    test_support::WriteBytes(dir / "assets/Sounds/Deep/Broken.wav", "RIFF....WAVEjunk");

    AudioClip* beep = Resources::Load<AudioClip>("Sounds/Beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_NEAR(beep->length(), 0.5f, 1e-3f);
    EXPECT_EQ(beep->channels(), 1);
    EXPECT_EQ(beep->frequency(), kRate);
    EXPECT_EQ(beep->assetPath, "Sounds/Beep");
    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Beep"), beep) << "loaded once";
    EXPECT_EQ(Resources::Load<AudioClip>("Sounds/Nothing"), nullptr);

    std::vector<std::string> paths = Resources::ListFolderRecursive("Sounds");
    EXPECT_EQ(paths, (std::vector<std::string>{"Sounds/Beep", "Sounds/Alpha/Zed", "Sounds/Deep/Boop", "Sounds/Deep/Broken"}));
    try {
        Resources::LoadAllRecursive<AudioClip>("Sounds");
        ADD_FAILURE() << "a broken clip was accepted";
    } catch (const AssetError& e) {
        EXPECT_NE(e.file.find("Sounds/Deep/Broken.wav"), std::string::npos) << e.file;
    }
    std::filesystem::remove(dir / "assets/Sounds/Deep/Broken.wav");
    auto all = Resources::LoadAllRecursive<AudioClip>("Sounds");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].first, "Zed");
}

// Without a device voices still start, run for their clip's length in game time (faster with pitch),
// hold while paused and mix when played over each other.
TEST_F(AudioTest, TheNullBackendKeepsVoicesInGameTime) {
    AudioSystem& sys = Install(AudioOutput::None());
    EXPECT_TRUE(sys.silent());
    auto clip = AudioClip::Create("Half", Tone(0.5f), 1, kRate);
    AudioSource* s = Source({}, clip.get());

    s->Play();
    EXPECT_TRUE(s->isPlaying());
    Run(0.4f);
    EXPECT_TRUE(s->isPlaying());
    Run(0.2f);
    EXPECT_FALSE(s->isPlaying());

    s->pitch = 2;
    s->Play();
    Run(0.3f);
    EXPECT_FALSE(s->isPlaying()) << "twice as fast";

    s->pitch = 1;
    s->PlayOneShot(clip.get());
    s->PlayOneShot(clip.get(), 0.5f);
    EXPECT_EQ(s->voiceCount(), 2);
    s->Pause();
    EXPECT_FALSE(s->isPlaying());
    Run(1);
    EXPECT_EQ(s->voiceCount(), 2) << "paused voices hold";
    s->UnPause();
    Run(0.6f);
    EXPECT_EQ(s->voiceCount(), 0);

    s->loop = true;
    s->Play();
    Run(2);
    EXPECT_TRUE(s->isPlaying()) << "a loop never ends";
    s->gameObject()->SetActive(false);
    EXPECT_EQ(s->voiceCount(), 0) << "a disabled source falls silent";
    s->Play();
    EXPECT_EQ(s->voiceCount(), 0) << "and cannot play";
    EXPECT_EQ(sys.voicesStarted(), 5);
}

// The loopback device mixes exactly the game time of each frame: a flat sound sits centred at the
// moment it was played; a positional one is panned to its side of the listener and fainter with
// distance, down to the level at its maximum distance; a frozen clock renders nothing.
TEST_F(AudioTest, LoopbackMixesInGameTimeWithPanningAndDistance) {
    std::string file = dir / "mix.wav";
    AudioSystem& sys = Install(AudioOutput::Loopback(file, kRate));
    ASSERT_FALSE(sys.silent()) << sys.backendName();
    GameObject::Create("Ears")->AddComponent<AudioListener>();  // at the origin, facing +z
    auto clip = AudioClip::Create("Tone", Tone(0.2f), 1, kRate);

    Run(0.5f);
    Source({5, 0, 0}, clip.get())->Play();  // 0.5 s: flat, wherever it is
    Run(0.5f);
    AudioSource* right = Source({3, 0, 0}, clip.get());  // 1.0 s: positional, to the right
    right->spatialBlend = 1;
    right->Play();
    Run(0.5f);
    AudioSource* near = Source({0, 0, 2}, clip.get());  // 1.5 s: 2 units ahead
    near->spatialBlend = 1;
    near->Play();
    Run(0.5f);
    AudioSource* far = Source({0, 0, 40}, clip.get());  // 2.0 s: 40 units ahead, no fainter than at 8
    far->spatialBlend = 1;
    far->maxDistance = 8;
    far->Play();
    Run(0.5f);
    Time::timeScale = 0;
    Run(1);
    EXPECT_NEAR(sys.renderedSeconds(), 2.5, 1e-3) << "a frozen clock renders nothing";
    Time::timeScale = 1;
    engine.reset();  // closes the file

    PcmData pcm = ReadWav(file);
    ASSERT_EQ(pcm.channels, 2);
    EXPECT_NEAR(static_cast<double>(pcm.frames()) / kRate, 2.5, 2.0 / kRate);
    EXPECT_LE(Peak(pcm, 0, 0.45f, 0), 4) << "silence before anything plays";
    EXPECT_LE(Peak(pcm, 0, 0.45f, 1), 4);

    // Each sound starts within one frame of the time it was played.
    int flatL = Peak(pcm, 0.46f, 0.75f, 0), flatR = Peak(pcm, 0.46f, 0.75f, 1);
    EXPECT_GT(flatL, 10000);
    EXPECT_NEAR(flatL, flatR, flatL / 20) << "flat is centred";
    EXPECT_LE(Peak(pcm, 0.75f, 0.95f, 0), 4) << "and over after its 0.2 s";

    int rightL = Peak(pcm, 0.96f, 1.25f, 0), rightR = Peak(pcm, 0.96f, 1.25f, 1);
    EXPECT_GT(rightR, 2 * rightL) << "a source at +x is heard on the right";

    int nearPeak = std::max(Peak(pcm, 1.46f, 1.75f, 0), Peak(pcm, 1.46f, 1.75f, 1));
    int farPeak = std::max(Peak(pcm, 1.96f, 2.25f, 0), Peak(pcm, 1.96f, 2.25f, 1));
    EXPECT_NEAR(static_cast<double>(farPeak) / nearPeak, 2.0 / 8.0, 0.05) << "1/distance, held from the maximum distance on";
}

TEST_F(AudioTest, AMissingDeviceOrFileLeavesTheGameSilentAndSaysWhy) {
    AudioSystem& sys = Install(AudioOutput::Loopback(dir / "no/such/dir/mix.wav"));
    EXPECT_TRUE(sys.silent());
    EXPECT_EQ(sys.kind(), AudioOutput::Kind::None);
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors().back().text.find("no/such/dir/mix.wav"), std::string::npos) << log.Errors().back().text;
    auto clip = AudioClip::Create("Tone", Tone(0.2f), 1, kRate);
    AudioSource* s = Source({}, clip.get());
    s->Play();
    EXPECT_TRUE(s->isPlaying()) << "what plays is still known";
}

// A template names its clip by resource path; a copy plays it on enable when asked to.
TEST_F(AudioTest, ATemplatesSourceReferencesItsClipByPath) {
    Install(AudioOutput::None());
    WriteClip(dir / "assets/Sounds/Beep.wav", Tone(0.5f));
    test_support::WriteBytes(dir / "assets/Siren.json", R"({"name": "Siren", "components": [
        {"type": "AudioSource", "fields": {"clip": {"asset": "Sounds/Beep"}, "loop": true, "playOnAwake": true,
                                           "spatialBlend": 1, "maxDistance": 12}}]})");
    GameObject* siren = Resources::LoadTemplate("Siren");
    ASSERT_NE(siren, nullptr);
    GameObject* copy = Instantiate(*siren, nullptr, Vector3(1, 0, 0), Quaternion::identity());
    auto* s = copy->GetComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->clip.get(), Resources::Load<AudioClip>("Sounds/Beep"));
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->positional());
    EXPECT_FALSE(siren->GetComponent<AudioSource>()->isPlaying()) << "the template itself stays silent";

    test_support::WriteBytes(dir / "assets/Bad.json", R"({"name": "Bad", "components": [
        {"type": "AudioSource", "fields": {"clip": {"asset": "Sounds/Missing"}}}]})");
    try {
        Resources::LoadTemplate("Bad");
        ADD_FAILURE() << "a missing clip was accepted";
    } catch (const AssetError& e) {
        EXPECT_NE(e.place.find("clip"), std::string::npos) << e.what();
    }
}
