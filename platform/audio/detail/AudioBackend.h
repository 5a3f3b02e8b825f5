#pragma once
// The mixing backends behind the audio system. Private to the audio module: no header the game
// includes pulls this one in.
#include <memory>
#include <string>

#include "platform/audio/AudioSystem.h"
#include "platform/core/Vector3.h"

namespace platform::audio_detail {

// What a voice sounds like this frame, in the engine's coordinates.
struct VoiceParams {
    float gain = 1;
    float pitch = 1;
    bool loop = false;
    bool positional = false;
    Vector3 position;
    float minDistance = 1;
    float maxDistance = 500;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string name() const = 0;
    virtual bool silent() const = 0;
    // Starts `clip` with `params`; returns the voice's id (> 0), or 0 when no voice could be had.
    virtual int Start(const AudioClip& clip, const VoiceParams& params) = 0;
    virtual void Update(int voice, const VoiceParams& params) = 0;
    virtual void SetPaused(int voice, bool paused) = 0;
    virtual void Stop(int voice) = 0;
    // The voice has played to its end (never for a looping one).
    virtual bool Ended(int voice) = 0;
    virtual void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) = 0;
    // A frame of `seconds` game time has passed.
    virtual void Advance(double seconds) = 0;
    // The clip is going away: its voices have been stopped; drop anything made of it.
    virtual void ReleaseClip(const AudioClip& clip) = 0;
    // Writes out what is mixed into a file and closes it: the first failure to write it, or empty.
    virtual std::string FinishOutput() { return {}; }
};

// Keeps time for voices without mixing anything.
std::unique_ptr<AudioBackend> MakeNullBackend();
// The default OpenAL device; null (with the reason in `error`) when there is none.
std::unique_ptr<AudioBackend> MakeDeviceBackend(std::string& error);
// OpenAL Soft's loopback device rendering into a WAV file; null (with `error`) when it cannot.
std::unique_ptr<AudioBackend> MakeLoopbackBackend(const std::string& file, int sampleRate, std::string& error);

}  // namespace platform::audio_detail
