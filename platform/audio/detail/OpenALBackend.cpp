// The OpenAL backends: the system's default device, and OpenAL Soft's loopback device, which mixes
// on demand into memory (here: into a WAV file, one frame of game time at a time).
#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
// The browser's OpenAL (over Web Audio) has no loopback device: mixing into a file is a desktop feature.
using LPALCRENDERSAMPLESSOFT = void (*)(ALCdevice*, ALCvoid*, ALCsizei);
#else
#include <AL/alext.h>
#endif

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/audio/AudioClip.h"
#include "platform/audio/WavFile.h"
#include "platform/audio/detail/AudioBackend.h"
#include "platform/core/Log.h"

namespace platform::audio_detail {

namespace {

// Our coordinates are left-handed (z forward); OpenAL's are right-handed (-z forward).
void ToAL(const Vector3& v, ALfloat out[3]) {
    // Negating z alone mirrors between the two systems: (1, 2, 3) becomes (1, 2, -3). Voice
    // positions and the listener's position, forward and up must all pass through here, or left
    // and right or front and back would disagree.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = -v.z;
}

// One class serves both devices; loopback_ decides whether Advance renders anything. A source
// belongs either to a voice in voices_ or to freeSources_, never to both, and moves between them
// in Start and Stop.
class OpenALBackend : public AudioBackend {
public:
    // The order matters: a buffer cannot be deleted while a source still uses it, a context should
    // not be current when destroyed, and a device cannot close while it has contexts. The null
    // checks let this also clean up after an open that failed halfway.
    ~OpenALBackend() override {
        if (context_) {
            alcMakeContextCurrent(context_);
            for (auto& [id, src] : voices_) alDeleteSources(1, &src);
            if (!freeSources_.empty()) alDeleteSources(static_cast<ALsizei>(freeSources_.size()), freeSources_.data());
            for (auto& [clip, buf] : buffers_) alDeleteBuffers(1, &buf);
            if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
        }
        if (device_) alcCloseDevice(device_);
        writer_.Close();
    }

    // Closing comes before reading the error because bringing the header up to date is itself a
    // write that can fail.
    std::string FinishOutput() override {
        writer_.Close();
        return writer_.error();
    }

    // The default output device. False with the reason when there is none.
    bool OpenDevice(std::string& error) {
        device_ = alcOpenDevice(nullptr);
        if (!device_) {
            error = "no audio device could be opened";
            return false;
        }
        const ALCchar* n = alcGetString(device_, ALC_DEVICE_SPECIFIER);
        name_ = std::string("OpenAL: ") + (n ? n : "default device");
        return MakeContext(nullptr, error);
    }

    bool OpenLoopback(const std::string& file, int sampleRate, std::string& error) {
#ifdef __EMSCRIPTEN__
        error = "the browser's OpenAL has no loopback device";
        return false;
#else
        // The null device asks about the library itself, since no loopback device exists yet.
        if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
            error = "the OpenAL library has no loopback device (ALC_SOFT_loopback)";
            return false;
        }
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !render_) {
            error = "the OpenAL library lacks the loopback functions";
            return false;
        }
        device_ = openLoopback(nullptr);
        if (!device_) {
            error = "the loopback device could not be opened";
            return false;
        }
        rate_ = std::clamp(sampleRate, 8000, 192000);
        // Key and value pairs ended by 0. Stereo 16-bit must match what Advance assumes: two
        // int16_t per frame in scratch_, and the two channels given to the writer.
        const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                                ALC_FREQUENCY, rate_, 0};
        if (!MakeContext(attrs, error)) return false;
        if (!writer_.Open(file, 2, rate_, error)) return false;
        // Set only once context and file are both ready, because Advance takes it as leave to
        // render and write.
        loopback_ = true;
        name_ = "OpenAL loopback: " + file;
        return true;
#endif
    }

    std::string name() const override { return name_; }
    bool silent() const override { return false; }

    int Start(const AudioClip& clip, const VoiceParams& p) override {
        Current();
        // The buffer is fetched before a source is taken, so a clip without usable samples returns
        // 0 and leaves no source to give back.
        ALuint buffer = Buffer(clip);
        if (!buffer) return 0;
        ALuint src = 0;
        if (!freeSources_.empty()) {
            src = freeSources_.back();
            freeSources_.pop_back();
        } else {
            // Clears any older error, so that the check below reports on alGenSources alone.
            alGetError();
            alGenSources(1, &src);
            if (alGetError() != AL_NO_ERROR) {
                if (!warnedSources_) Log::Warning("audio: out of OpenAL sources; further sounds are dropped while " +
                                                  std::to_string(voices_.size()) + " play");
                warnedSources_ = true;
                return 0;
            }
        }
        alSourcei(src, AL_BUFFER, static_cast<ALint>(buffer));
        // A recycled source still carries its last voice's settings; Apply overwrites those that
        // matter before playback starts.
        Apply(src, p);
        alSourcePlay(src);
        int id = nextId_++;
        voices_[id] = src;
        return id;
    }

    void Update(int id, const VoiceParams& p) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Current();
        Apply(it->second, p);
    }

    void SetPaused(int id, bool paused) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Current();
        ALint state = 0;
        alGetSourcei(it->second, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING) alSourcePause(it->second);
        // Resumes only from the paused state: playing a stopped source would start a finished
        // sound again from the beginning.
        if (!paused && state == AL_PAUSED) alSourcePlay(it->second);
    }

    void Stop(int id) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        Current();
        alSourceStop(it->second);
        // Detaching the buffer lets ReleaseClip delete it later, while the source waits in
        // freeSources_. The source must be stopped first, as OpenAL refuses to change the buffer
        // of a playing or paused one.
        alSourcei(it->second, AL_BUFFER, 0);
        freeSources_.push_back(it->second);
        voices_.erase(it);
    }

    bool Ended(int id) override {
        auto it = voices_.find(id);
        // An unknown or already stopped id counts as ended, so a caller waiting for it does not
        // wait forever.
        if (it == voices_.end()) return true;
        Current();
        ALint state = 0;
        alGetSourcei(it->second, AL_SOURCE_STATE, &state);
        // A paused voice is not in this state, so pausing does not make it look finished.
        return state == AL_STOPPED;
    }

    void SetListener(const Vector3& position, const Vector3& forward, const Vector3& up) override {
        Current();
        ALfloat pos[3], orientation[6];
        ToAL(position, pos);
        // OpenAL takes the orientation as six floats, forward first and then up.
        ToAL(forward, orientation);
        ToAL(up, orientation + 3);
        alListenerfv(AL_POSITION, pos);
        alListenerfv(AL_ORIENTATION, orientation);
    }

    void Advance(double seconds) override {
        // Written as a negation so that NaN is turned away along with zero and negative times.
        if (!loopback_ || !(seconds > 0)) return;
        Current();
        // Whole frames only; the fraction left over is carried to the next frame.
        debt_ += seconds * rate_;
        // At 22050 Hz, steps of 0.01 s owe 220.5 frames each: the first renders 220 and keeps 0.5,
        // the second renders 221. Without the carry the file would slowly fall behind game time.
        auto frames = static_cast<size_t>(std::floor(debt_));
        debt_ -= static_cast<double>(frames);
        scratch_.resize(2 * std::min<size_t>(frames, 4096));
        while (frames > 0) {
            // Long steps go out in pieces that fit scratch_: 10000 frames become 4096, 4096 and
            // 1808.
            size_t n = std::min<size_t>(frames, 4096);
            render_(device_, scratch_.data(), static_cast<ALCsizei>(n));
            writer_.Write(scratch_.data(), n);
            frames -= n;
        }
        // Counts calls that got past the check at the top, not seconds: the file is flushed on
        // every 50th.
        if (++sinceFlush_ >= 50) {
            writer_.Flush();
            sinceFlush_ = 0;
        }
    }

    void ReleaseClip(const AudioClip& clip) override {
        // Buffers are keyed by the clip's address, so a clip must be released before it is
        // destroyed; another clip later placed at that address would otherwise play the old
        // samples.
        auto it = buffers_.find(&clip);
        if (it == buffers_.end()) return;
        Current();
        alDeleteBuffers(1, &it->second);
        buffers_.erase(it);
    }

private:
    bool MakeContext(const ALCint* attrs, std::string& error) {
        context_ = alcCreateContext(device_, attrs);
        if (!context_) {
            error = "no OpenAL context could be made on the device";
            return false;
        }
        alcMakeContextCurrent(context_);
        // The level falls as minDistance / distance and stops falling at the maximum distance.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        return true;
    }

    // Several engines (and so backends) may live one after the other; each call acts on its own context.
    void Current() {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }

    // Uploads a clip on first use and shares the buffer among all its voices. Failures return 0
    // and are not remembered, so the next Start tries again.
    ALuint Buffer(const AudioClip& clip) {
        auto it = buffers_.find(&clip);
        if (it != buffers_.end()) return it->second;
        if (clip.samples().empty()) return 0;
        ALuint buffer = 0;
        alGetError();
        alGenBuffers(1, &buffer);
        alBufferData(buffer, clip.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, clip.samples().data(),
                     static_cast<ALsizei>(clip.samples().size() * sizeof(int16_t)), clip.frequency());
        if (alGetError() != AL_NO_ERROR) {
            Log::Error("audio: OpenAL refused the samples of clip '" + clip.assetPath + "'");
            alDeleteBuffers(1, &buffer);
            return 0;
        }
        buffers_[&clip] = buffer;
        return buffer;
    }

    static void Apply(ALuint src, const VoiceParams& p) {
        alSourcef(src, AL_GAIN, std::clamp(p.gain, 0.0f, 1.0f));
        alSourcef(src, AL_PITCH, std::clamp(p.pitch, 0.01f, 8.0f));
        alSourcei(src, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        if (p.positional) {
            ALfloat pos[3];
            ToAL(p.position, pos);
            alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
            alSourcefv(src, AL_POSITION, pos);
            // Keeps the reference distance above zero and the maximum no smaller than it: 0 and 0
            // become 0.01 and 0.01.
            float ref = std::max(0.01f, p.minDistance);
            alSourcef(src, AL_REFERENCE_DISTANCE, ref);
            alSourcef(src, AL_MAX_DISTANCE, std::max(ref, p.maxDistance));
            alSourcef(src, AL_ROLLOFF_FACTOR, 1.0f);
        } else {
            const ALfloat zero[3] = {0, 0, 0};
            // Placed at the listener's own position with no rolloff, the sound keeps its level
            // wherever the listener goes.
            alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
            alSourcefv(src, AL_POSITION, zero);
            alSourcef(src, AL_ROLLOFF_FACTOR, 0.0f);
        }
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    std::string name_;
    bool loopback_ = false;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    int rate_ = 44100;
    // Frames owed but not yet rendered; below 1 between calls to Advance.
    double debt_ = 0;
    int sinceFlush_ = 0;
    std::vector<int16_t> scratch_;
    WavWriter writer_;
    std::map<const AudioClip*, ALuint> buffers_;
    std::map<int, ALuint> voices_;
    std::vector<ALuint> freeSources_;
    // Starts at 1 because Start returns 0 for failure. Ids are not recycled as sources are, so an
    // old id cannot reach a newer voice.
    int nextId_ = 1;
    bool warnedSources_ = false;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeDeviceBackend(std::string& error) {
    auto b = std::make_unique<OpenALBackend>();
    // On failure the half-opened backend is destroyed here, which closes whatever it had opened;
    // the reason stays in `error`.
    if (!b->OpenDevice(error)) return nullptr;
    return b;
}

std::unique_ptr<AudioBackend> MakeLoopbackBackend(const std::string& file, int sampleRate, std::string& error) {
    auto b = std::make_unique<OpenALBackend>();
    if (!b->OpenLoopback(file, sampleRate, error)) return nullptr;
    return b;
}

}  // namespace platform::audio_detail
