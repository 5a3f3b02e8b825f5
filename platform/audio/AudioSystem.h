#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/scene/Engine.h"

namespace platform {

class AudioClip;
class AudioListener;
class AudioSource;
namespace audio_detail {
class AudioBackend;
struct VoiceParams;
}  // namespace audio_detail

// Where the mix goes.
struct AudioOutput {
    enum class Kind {
        None,      // nothing is mixed; voices still start, run for their clip's length in game time and end
        Device,    // the system's audio device through OpenAL (silent, as None, when there is none)
        Loopback,  // mixed by OpenAL into `file` (a WAV), `sampleRate` frames per second of game time
    };
    Kind kind = Kind::None;
    std::string file;
    int sampleRate = 44100;

    static AudioOutput None() { return {}; }
    static AudioOutput Device() { return {Kind::Device, "", 44100}; }
    static AudioOutput Loopback(std::string file, int sampleRate = 44100) { return {Kind::Loopback, std::move(file), sampleRate}; }
};

// The sound server: the enabled audio sources and listeners of the scene and the backend that mixes
// their voices. Each frame, after everything has moved, it places the listener, brings every voice up
// to date with its source (position, volume, pitch), retires the voices that ended, and advances the
// backend: a loopback backend renders exactly this frame's game time into its file, so what was
// played lines up with game time however fast the frames run.
class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(const AudioOutput& output);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;

    // The audio system of the current engine, or null when InstallAudio was not called.
    static AudioSystem* Find();

    int order() const override { return 900; }
    void EndFrame() override;

    // Switches to another output; every voice stops.
    void Open(const AudioOutput& output);
    // "null", "OpenAL: <device name>" or "OpenAL loopback: <file>".
    std::string backendName() const;
    // Nothing reaches a speaker or a file.
    bool silent() const;
    AudioOutput::Kind kind() const { return kind_; }
    // Ends the mix into a file (the loopback output): the first failure to write it, or empty.
    std::string FinishOutput();
    // Voices started since the system was made, by every source.
    int voicesStarted() const { return voicesStarted_; }
    const std::vector<AudioSource*>& sources() const { return sources_; }
    AudioListener* listener() const { return listeners_.empty() ? nullptr : listeners_.front(); }
    // Seconds of game time rendered into a loopback file so far.
    double renderedSeconds() const { return renderedSeconds_; }

    // Called by the components themselves.
    void Register(AudioSource* s);
    void Unregister(AudioSource* s);
    void Register(AudioListener* l);
    void Unregister(AudioListener* l);
    int StartVoice(AudioSource& source, const AudioClip& clip, bool loop, float volumeScale);
    void StopVoice(int id);
    void PauseVoice(int id, bool paused);
    // Brings the source's voices up to date with it now (rather than at the end of the frame).
    void UpdateVoices(AudioSource& source);
    // A clip is being destroyed: the backend drops what it made of it, and the voices playing it.
    static void ForgetClip(const AudioClip* clip);

private:
    void Retire(AudioSource& source);
    void PlaceListener();
    std::unique_ptr<audio_detail::AudioBackend> backend_;
    AudioOutput::Kind kind_ = AudioOutput::Kind::None;
    std::vector<AudioSource*> sources_;
    std::vector<AudioListener*> listeners_;
    int voicesStarted_ = 0;
    double renderedSeconds_ = 0;
};

// Adds the audio system to the engine with the given output; a later call returns the one installed
// (and leaves its output as it is).
AudioSystem& InstallAudio(Engine& engine, const AudioOutput& output = AudioOutput::None());

}  // namespace platform
