/*
 * Keeps a list of the voices this source has started, known by the ids the audio system hands out,
 * and turns play, pause and stop into calls on those ids. Play and PlayOneShot both end in
 * StartVoice, which adds to the list; the audio system takes out voices that have ended or whose
 * clip is destroyed. Without an audio system nothing starts.
 */
#include "platform/audio/AudioSource.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"

namespace platform {

PLATFORM_DEFINE_TYPE(AudioSource)
void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        .Property("isPlaying", &AudioSource::isPlaying)
        .Property("isPaused", &AudioSource::isPaused)
        .Property("voiceCount", &AudioSource::voiceCount)
        .Property("playCount", &AudioSource::playCount)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause);
}

// Voices, pause state, play count and registration keep their defaults: voice ids belong to the
// original, and the copy has to register itself.
AudioSource::AudioSource(const AudioSource& o)
    : Behaviour(o),
      clip(o.clip),
      volume(o.volume),
      pitch(o.pitch),
      loop(o.loop),
      playOnAwake(o.playOnAwake),
      spatialBlend(o.spatialBlend),
      minDistance(o.minDistance),
      maxDistance(o.maxDistance) {}

AudioSource::~AudioSource() {
    if (registered_)
        if (AudioSystem* sys = AudioSystem::Find()) sys->Unregister(this);
}

void AudioSource::OnEnable() {
    if (AudioSystem* sys = AudioSystem::Find()) sys->Register(this);
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    if (registered_)
        if (AudioSystem* sys = AudioSystem::Find()) sys->Unregister(this);
}

void AudioSource::StartVoice(AudioClip* c, bool main, float volumeScale) {
    if (!c || !isActiveAndEnabled()) return;
    AudioSystem* sys = AudioSystem::Find();
    if (!sys) return;
    // An id of 0 means that no voice was started, so it is neither listed nor counted.
    int id = sys->StartVoice(*this, *c, main, volumeScale);
    if (!id) return;
    voices_.push_back({id, main, volumeScale, Ref<AudioClip>(c)});
    ++playCount_;
    // A one-shot started on a paused source is held at once and sounds after UnPause.
    if (paused_) sys->PauseVoice(id, true);
}

void AudioSource::Play() {
    AudioSystem* sys = AudioSystem::Find();
    // Only the main voice is dropped; one-shots play on. After an erase the next voice sits at the
    // same index, so i stays.
    for (size_t i = 0; i < voices_.size();) {
        if (voices_[i].main) {
            if (sys) sys->StopVoice(voices_[i].id);
            voices_.erase(voices_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    // Must come before StartVoice, which would otherwise hold the new voice. It also resumes
    // paused one-shots.
    UnPause();
    StartVoice(clip.get(), true, 1);
}

void AudioSource::PlayOneShot(AudioClip* oneShot, float volumeScale) { StartVoice(oneShot, false, volumeScale); }

void AudioSource::Stop() {
    AudioSystem* sys = AudioSystem::Find();
    for (auto& v : voices_)
        if (sys) sys->StopVoice(v.id);
    voices_.clear();
    paused_ = false;
}

void AudioSource::Pause() {
    if (paused_) return;
    paused_ = true;
    if (AudioSystem* sys = AudioSystem::Find())
        for (auto& v : voices_) sys->PauseVoice(v.id, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    paused_ = false;
    if (AudioSystem* sys = AudioSystem::Find())
        for (auto& v : voices_) sys->PauseVoice(v.id, false);
}

bool AudioSource::isPlaying() const { return !paused_ && !voices_.empty(); }

}  // namespace platform
