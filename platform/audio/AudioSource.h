#pragma once
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// Plays clips from where its object is. `clip` is the source's own clip, started by Play (looping if
// `loop`); PlayOneShot plays any clip once on top of whatever the source is playing. Each playing
// clip is a voice of the audio system; voices follow the source's object, volume and pitch every
// frame until they end.
//
// `spatialBlend` 0 is flat (the same level everywhere, centred), 1 is positional: panned to where the
// object is as seen from the listener, and fainter with distance as minDistance / distance, from full
// volume within `minDistance` down to the level at `maxDistance`, beyond which it grows no fainter.
// Values in between count as positional from 0.5 up. Only mono clips sound positional.
//
// A disabled or destroyed source falls silent.
class AudioSource : public Behaviour {
    PLATFORM_REFLECT(AudioSource, Behaviour)
public:
    AudioSource() = default;
    AudioSource(const AudioSource& o);  // a copy has the settings and plays nothing
    ~AudioSource() override;

    Ref<AudioClip> clip;
    float volume = 1;        // in [0, 1]
    float pitch = 1;         // > 0; 2 plays twice as fast and an octave higher
    bool loop = false;
    bool playOnAwake = false;  // Play when enabled
    float spatialBlend = 0;    // 0 flat, 1 positional
    float minDistance = 1;
    float maxDistance = 500;

    void OnEnable() override;
    void OnDisable() override;

    // Starts `clip` from its beginning (restarting it if it plays); nothing without a clip.
    void Play();
    // Plays `oneShot` once at volume × volumeScale, mixed with what the source already plays.
    void PlayOneShot(AudioClip* oneShot, float volumeScale = 1);
    // Stops every voice.
    void Stop();
    // Holds every voice where it is; UnPause carries on from there.
    void Pause();
    void UnPause();

    // A voice sounds (started and neither ended nor paused).
    bool isPlaying() const;
    bool isPaused() const { return paused_; }
    // Voices started and not yet ended (paused ones included).
    int voiceCount() const { return static_cast<int>(voices_.size()); }
    // Voices ever started by this source (Play and PlayOneShot), for watching what was played.
    int playCount() const { return playCount_; }
    bool positional() const { return spatialBlend >= 0.5f; }

private:
    friend class AudioSystem;
    struct Voice {
        int id = 0;
        bool main = false;  // the `clip` voice (else a one-shot)
        float volumeScale = 1;
        Ref<AudioClip> clip;
    };
    void StartVoice(AudioClip* c, bool main, float volumeScale);
    std::vector<Voice> voices_;
    bool paused_ = false;
    int playCount_ = 0;
    bool registered_ = false;
};

}  // namespace platform
