// What the game sounds like, heard: the shipped scene mixed by OpenAL Soft's loopback device into a
// WAV file one frame of game time at a time, then read back. The leader's grunt, a follower's bite,
// a zombie's death and a cop's shot must each be heard from the moment they happen, with silence
// before; with the player's sound setting off the same events leave the file silent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "game/characters/AIController.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/CheckTargets.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/WavFile.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "tests/game/sound/SoundFixture.h"

using namespace platform;
using Hollin::Controller;
using Hollin::HLBehaviour;

namespace {

constexpr int kRate = 22050;

class SoundInGameTest : public sound_test::SoundFixture {
protected:
    struct Moments {
        float bite = -1, grunt = -1, death = -1, shot = -1;
    };

    // Plays a short scene: a new follower bites a civilian, the king grunts, the follower dies, a cop
    // fires. Everyone else is sent far off and stands still, so nothing else makes a sound.
    Moments PlayScene() {
        Moments m;
        HLBehaviour::GAME->SetState(Hollin::Game::States::Playing);
        Frames(2);
        Controller* leader = HLBehaviour::PLAYER->GetLeader();
        EXPECT_NE(leader, nullptr);
        if (!leader) return m;
        Controller *follower = nullptr, *prey = nullptr, *cop = nullptr;
        for (Controller* c : HLBehaviour::GAME->trash->GetComponentsInChildren<Controller>()) {
            if (c->isZombie || !c->isAlive) continue;
            if (!c->GetIsCop() && !follower) {
                follower = c;
                continue;
            }
            if (!c->GetIsCop() && !prey) prey = c;
            else if (c->GetIsCop() && !cop) cop = c;
            if (c->ai()) c->ai()->SetEnabled(false);
            if (auto* agent = c->GetComponent<NavMeshAgent>()) agent->SetEnabled(false);
            if (c != prey && c != cop) c->transform()->SetPosition(c->transform()->position() + Vector3(500, 0, 500));
        }
        EXPECT_TRUE(follower && prey && cop);
        if (!follower || !prey || !cop) return m;
        _follower = follower;
        _prey = prey;
        _cop = cop;
        auto* checker = HLBehaviour::PLAYER->checker.get();
        checker->targets.clear();

        // The follower stands within the horde's reach, its prey next to it but out of the leader's.
        Vector3 at = leader->transform()->position();
        follower->GetComponent<NavMeshAgent>()->Warp(at + Vector3(-2.5f, 0, 0));
        follower->Zombify(false);
        // The prey stands like a post the hunter can walk right up to: a bite needs the two within
        // 1.5 x the hunter's stopping distance, closer than two bodies' colliders allow.
        prey->transform()->SetPosition(at + Vector3(-3.4f, 0, 0));
        prey->body()->SetIsKinematic(true);
        prey->GetComponent<Collider>()->SetEnabled(false);
        checker->targets.push_back(prey->transform());
        cop->transform()->SetPosition(at + Vector3(0, 0, -4));

        for (int i = 0; i < 250 && !prey->isInfected; ++i) Frames(1);
        EXPECT_TRUE(prey->isInfected) << "the follower never bit";
        m.bite = Time::time;
        bitingAi = follower->ai()->GetInstanceID();

        for (int i = 0; i < 400 && m.grunt < 0; ++i) {
            Frames(1);
            for (const auto& [key, e] : sound->effects())
                if (key.rfind("KingIdle", 0) == 0) m.grunt = Time::time;
        }
        if (effectsOn) { EXPECT_GT(m.grunt, 0) << "the king never grunted"; }
        if (!effectsOn) m.grunt = 5.0f;

        while (Time::time < m.grunt + 1.5f) Frames(1);
        EXPECT_TRUE(follower->canDie());
        follower->Die(nullptr);
        m.death = Time::time;
        EXPECT_FALSE(follower->isAlive);

        while (Time::time < m.death + 1.5f) Frames(1);
        // The cop fires from a few steps ahead of the king (the king has wandered meanwhile).
        cop->transform()->SetPosition(leader->transform()->position() + Vector3(0, 0, -4));
        sound->PlayEffect("GunShot", 1, 1, cop->gameObject(), 10, false, std::to_string(cop->GetInstanceID()), 0.03f);
        m.shot = Time::time;
        while (Time::time < m.shot + 1.0f) Frames(1);
        return m;
    }

    // The louder channel's peak between two times of the recording.
    static int Peak(const PcmData& pcm, float from, float to) {
        size_t a = static_cast<size_t>(std::max(0.0f, from) * pcm.sampleRate);
        size_t b = std::min(pcm.frames(), static_cast<size_t>(to * pcm.sampleRate));
        int peak = 0;
        for (size_t i = a * pcm.channels; i < b * pcm.channels; ++i) peak = std::max(peak, std::abs(static_cast<int>(pcm.samples[i])));
        return peak;
    }

    // The loudest 50 ms between two times of the recording, louder channel, in dB below full scale.
    static float LoudestDb(const PcmData& pcm, float from, float to) {
        const size_t window = static_cast<size_t>(pcm.sampleRate / 20), a = static_cast<size_t>(std::max(0.0f, from) * pcm.sampleRate);
        const size_t b = std::min(pcm.frames(), static_cast<size_t>(to * pcm.sampleRate));
        double loudest = 0;
        for (size_t start = a; start + window <= b; start += window / 2)
            for (size_t c = 0; c < static_cast<size_t>(pcm.channels); ++c) {
                double sum = 0;
                for (size_t i = start; i < start + window; ++i) sum += std::pow(pcm.samples[i * static_cast<size_t>(pcm.channels) + c] / 32768.0, 2);
                loudest = std::max(loudest, sum / window);
            }
        return static_cast<float>(10 * std::log10(loudest + 1e-12));
    }

    bool effectsOn = true;
    int bitingAi = 0;
    Ref<Controller> _follower, _prey, _cop;
};

}  // namespace

TEST_F(SoundInGameTest, GruntsBitesDeathsAndShotsAreHeardWhenTheyHappen) {
    std::string file = dir / "game.wav";
    StartSound("1-sound", [&] { AudioSystem::Find()->Open(AudioOutput::Loopback(file, kRate)); });
    ASSERT_EQ(AudioSystem::Find()->kind(), AudioOutput::Kind::Loopback);
    ASSERT_NE(AudioSystem::Find()->listener(), nullptr);
    EXPECT_EQ(AudioSystem::Find()->listener()->gameObject()->name, "Ears");
    Moments m = PlayScene();
    ASSERT_GT(m.bite, 0);

    // Who asked for what: the bite and the death on the follower with a hearing range of 5 and the
    // figure's own key; the grunt flat, higher, with no key; the shot on the cop.
    const std::string folderOf[] = {"ZombieCrunch", "ZombieDeath", "KingIdle", "GunShot"};
    for (const auto& [key, e] : sound->effects()) {
        SCOPED_TRACE(key);
        if (key.rfind("ZombieCrunch", 0) == 0) {
            EXPECT_EQ(key.substr(key.size() - std::to_string(bitingAi).size()), std::to_string(bitingAi));
        } else if (key.rfind("ZombieDeath", 0) == 0) {
            EXPECT_NE(key.find(std::to_string(_follower->GetInstanceID())), std::string::npos);
        } else if (key.rfind("KingIdle", 0) == 0) {
            ASSERT_TRUE(e.audioSource);
            EXPECT_EQ(e.audioSource->transform()->parent(), sound->transform());
            EXPECT_FALSE(e.audioSource->positional());
            EXPECT_FLOAT_EQ(e.audioSource->pitch, 1.5f);
        } else if (key.rfind("GunShot", 0) == 0) {
            ASSERT_TRUE(e.audioSource);
            EXPECT_EQ(e.audioSource->transform()->parent(), _cop->transform());
            EXPECT_FLOAT_EQ(e.audioSource->maxDistance, 10);
        } else {
            ADD_FAILURE() << "an unexpected sound";
        }
    }
    int crunches = 0, deaths = 0;
    for (const auto& [key, e] : sound->effects()) {
        crunches += key.rfind("ZombieCrunch", 0) == 0;
        deaths += key.rfind("ZombieDeath", 0) == 0;
    }
    EXPECT_EQ(crunches, 1);
    EXPECT_EQ(deaths, 1);
    StopEngine();  // closes the recording

    PcmData pcm = ReadWav(file);
    ASSERT_EQ(pcm.channels, 2);
    ASSERT_EQ(pcm.sampleRate, kRate);
    EXPECT_NEAR(static_cast<float>(pcm.frames()) / kRate, m.shot + 1.0f, 0.05f) << "the recording keeps to game time";
    EXPECT_LE(Peak(pcm, 0.05f, m.bite - 0.1f), 4) << "silence until the first bite";
    const struct {
        const char* what;
        float at;
    } events[] = {{"bite", m.bite}, {"grunt", m.grunt}, {"death", m.death}, {"shot", m.shot}};
    for (const auto& e : events) {
        SCOPED_TRACE(e.what);
        EXPECT_LE(Peak(pcm, e.at - 0.6f, e.at - 0.08f), 4) << "quiet just before";
        EXPECT_GT(Peak(pcm, e.at - 0.04f, e.at + 0.3f), 300) << "heard as it happens, at " << e.at << " s";
    }
}

// The mix heard from the player's place: a bite by a follower next to the king and a shot by a cop a
// few steps away are at least as loud as the king's grunt, which comes every five seconds and must not
// drown the action.
TEST_F(SoundInGameTest, ABiteOrAShotNearTheLeaderIsHeardAtLeastAsLoudAsTheGrunt) {
    std::string file = dir / "mix.wav";
    StartSound("1-sound", [&] { AudioSystem::Find()->Open(AudioOutput::Loopback(file, kRate)); });
    Moments m = PlayScene();
    ASSERT_GT(m.bite, 0);
    ASSERT_GT(m.grunt, 0);
    StopEngine();

    PcmData pcm = ReadWav(file);
    const float grunt = LoudestDb(pcm, m.grunt - 0.04f, m.grunt + 1.0f), bite = LoudestDb(pcm, m.bite - 0.04f, m.bite + 0.4f),
                shot = LoudestDb(pcm, m.shot - 0.04f, m.shot + 0.4f);
    std::printf("loudest 50 ms: grunt %.1f dB, bite %.1f dB, shot %.1f dB (full scale)\n", grunt, bite, shot);
    EXPECT_GE(bite, grunt) << "the bite beside the king is drowned by the grunt";
    EXPECT_GE(shot, grunt) << "the shot a few steps away is drowned by the grunt";
    EXPECT_GT(grunt, -30) << "the grunt is still heard";
}

TEST_F(SoundInGameTest, WithSoundSwitchedOffInTheSettingsTheSameSceneIsSilent) {
    effectsOn = false;
    PlayerPrefs::SetInt("SOUNDEFFECT1", 0);
    std::string file = dir / "off.wav";
    StartSound("1-sound", [&] { AudioSystem::Find()->Open(AudioOutput::Loopback(file, kRate)); });
    Moments m = PlayScene();
    ASSERT_GT(m.bite, 0);
    EXPECT_TRUE(sound->effects().empty());
    StopEngine();

    PcmData pcm = ReadWav(file);
    EXPECT_NEAR(static_cast<float>(pcm.frames()) / kRate, m.shot + 1.0f, 0.05f);
    EXPECT_LE(Peak(pcm, 0, m.shot + 1.0f), 4);
}
