/*
 * Stands between the audio sources and one backend that does the mixing. Open picks the backend
 * and falls back to the null one when the wanted one cannot be made, so the calls after it use the
 * backend without a check. StartVoice registers the source and returns the backend's id, which the
 * source stores in its own list. EndFrame then works through the registered sources, editing those
 * lists directly as voices end.
 */
#include "platform/audio/AudioSystem.h"

#include <algorithm>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/detail/AudioBackend.h"
#include "platform/core/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/time/Time.h"

namespace platform {

using audio_detail::VoiceParams;

namespace {
VoiceParams ParamsOf(const AudioSource& s, bool main, float volumeScale) {
    VoiceParams p;
    p.gain = s.volume * volumeScale;
    p.pitch = s.pitch;
    // Only the main voice can loop; a one-shot ends even on a looping source.
    p.loop = main && s.loop;
    p.positional = s.positional();
    if (s.gameObject()) p.position = s.transform()->position();
    p.minDistance = s.minDistance;
    p.maxDistance = s.maxDistance;
    return p;
}
}  // namespace

AudioSystem::AudioSystem(const AudioOutput& output) { Open(output); }

AudioSystem::~AudioSystem() {
    // Sources may outlive the system. With the flag cleared, their destructors do not try to
    // unregister.
    for (AudioSource* s : sources_) {
        s->voices_.clear();
        s->registered_ = false;
    }
    sources_.clear();
    listeners_.clear();
}

AudioSystem* AudioSystem::Find() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::Open(const AudioOutput& output) {
    // Voice ids belong to the backend that gave them, so the voices are stopped and forgotten
    // before it is replaced. On the call from the constructor there are no sources and no backend
    // yet.
    for (AudioSource* s : sources_) {
        for (auto& v : s->voices_)
            if (backend_) backend_->Stop(v.id);
        s->voices_.clear();
    }
    backend_.reset();
    std::string error;
    switch (output.kind) {
        case AudioOutput::Kind::None:
            break;
        case AudioOutput::Kind::Device:
            backend_ = audio_detail::MakeDeviceBackend(error);
            if (!backend_) {
                // Said once per run: the game goes on without sound.
                static bool told = false;
                if (!told) Log::Warning("audio: " + error + "; the game runs silent");
                told = true;
            }
            break;
        case AudioOutput::Kind::Loopback:
            backend_ = audio_detail::MakeLoopbackBackend(output.file, output.sampleRate, error);
            if (!backend_) {
                // The log line names the file itself, so a leading copy is cut from the error: for
                // "mix.wav: disk full" that is 7 + 2 characters, leaving "disk full".
                if (error.rfind(output.file + ": ", 0) == 0) error.erase(0, output.file.size() + 2);
                Log::Error("audio: cannot mix into " + output.file + ": " + error);
            }
            break;
    }
    // After a failure the kind reads None, whatever was asked for, and EndFrame counts no rendered
    // seconds.
    kind_ = backend_ ? output.kind : AudioOutput::Kind::None;
    if (!backend_) backend_ = audio_detail::MakeNullBackend();
    renderedSeconds_ = 0;
    if (!backend_->silent()) Log::Info("audio: " + backend_->name());
}

std::string AudioSystem::FinishOutput() { return backend_->FinishOutput(); }

std::string AudioSystem::backendName() const { return backend_->name(); }
bool AudioSystem::silent() const { return backend_->silent(); }

void AudioSystem::Register(AudioSource* s) {
    if (s->registered_) return;
    sources_.push_back(s);
    s->registered_ = true;
}

void AudioSystem::Unregister(AudioSource* s) {
    if (!s->registered_) return;
    for (auto& v : s->voices_) backend_->Stop(v.id);
    s->voices_.clear();
    // A source paused when it was disabled is not paused when it comes back.
    s->paused_ = false;
    sources_.erase(std::remove(sources_.begin(), sources_.end(), s), sources_.end());
    s->registered_ = false;
}

void AudioSystem::Register(AudioListener* l) {
    if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) listeners_.push_back(l);
}

void AudioSystem::Unregister(AudioListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

int AudioSystem::StartVoice(AudioSource& source, const AudioClip& clip, bool main, float volumeScale) {
    // EndFrame, Open and ForgetClip reach voices only through the registered sources, so a source
    // must be listed before it has a voice. Registering twice does nothing.
    Register(&source);
    int id = backend_->Start(clip, ParamsOf(source, main, volumeScale));
    if (id) ++voicesStarted_;
    return id;
}

void AudioSystem::StopVoice(int id) { backend_->Stop(id); }
void AudioSystem::PauseVoice(int id, bool paused) { backend_->SetPaused(id, paused); }

void AudioSystem::UpdateVoices(AudioSource& source) {
    for (auto& v : source.voices_) backend_->Update(v.id, ParamsOf(source, v.main, v.volumeScale));
}

void AudioSystem::Retire(AudioSource& source) {
    auto& voices = source.voices_;
    for (size_t i = 0; i < voices.size();) {
        // A voice that has lost its clip is retired like one that ran to its end.
        if (!voices[i].clip || backend_->Ended(voices[i].id)) {
            backend_->Stop(voices[i].id);
            voices.erase(voices.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
}

void AudioSystem::PlaceListener() {
    AudioListener* l = listener();
    if (l && l->gameObject()) {
        Transform* t = l->transform();
        backend_->SetListener(t->position(), t->forward(), t->up());
    } else {
        backend_->SetListener(Vector3::zero(), Vector3(0, 0, 1), Vector3(0, 1, 0));
    }
}

void AudioSystem::EndFrame() {
    // The listener and the voices are set before Advance, so that the frame's time is mixed with
    // this frame's positions. Retire runs before UpdateVoices, which then only touches voices
    // still going.
    PlaceListener();
    for (AudioSource* s : sources_) {
        Retire(*s);
        UpdateVoices(*s);
    }
    const double dt = Time::deltaTime;
    backend_->Advance(dt);
    if (kind_ == AudioOutput::Kind::Loopback) renderedSeconds_ += dt;
}

void AudioSystem::ForgetClip(const AudioClip* clip) {
    AudioSystem* sys = Find();
    if (!sys) return;
    for (AudioSource* s : sys->sources_) {
        auto& voices = s->voices_;
        for (size_t i = 0; i < voices.size();) {
            if (voices[i].clip.get() == clip) {
                sys->backend_->Stop(voices[i].id);
                voices.erase(voices.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    // Comes after the loop has stopped the voices found on this clip, so the backend is asked to
    // release it when they no longer play it.
    sys->backend_->ReleaseClip(*clip);
}

AudioSystem& InstallAudio(Engine& engine, const AudioOutput& output) {
    if (AudioSystem* existing = engine.GetSystem<AudioSystem>()) return *existing;
    return *static_cast<AudioSystem*>(engine.AddSystem(std::make_unique<AudioSystem>(output)));
}

}  // namespace platform
