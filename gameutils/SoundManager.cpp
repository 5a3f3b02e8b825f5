/*
 * Plays effects and music through audio sources created on demand as children of this object. The
 * PlayEffect overloads pack their arguments into a SoundEffectSetup and pass it to _PlayEffect,
 * which checks permission, finds the clip, applies the repeat window and starts the source; the
 * random variant picks a name and takes the same path. Clips come from the SoundResourcesManager
 * made in Awake, so nothing can be played before it. Music uses a separate source that PlayMusic
 * creates, and the pause, stop and settings calls do nothing until it exists.
 */
#include "gameutils/SoundManager.h"

#include "gameutils/ABTestingManager.h"
#include "gameutils/HLConfig.h"
#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/SoundResourcesManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

namespace Hollin::GameUtils {

using namespace platform;

void SoundManager::SoundElement::Reflect(TypeBuilder<SoundElement>& t) {
    t.Field("audioSource", &SoundElement::audioSource).Field("time", &SoundElement::time);
}
const TypeInfo& SoundManager::SoundElement::StaticType() {
    // Built on the first call and reused afterwards, since a function's static is initialised
    // once.
    static const TypeInfo& info = BuildStructType<SoundElement>("SoundManager.SoundElement");
    return info;
}

PLATFORM_DEFINE_TYPE(SoundManager)
void SoundManager::Reflect(TypeBuilder<SoundManager>& t) {
    t.Field("effectFolder", &SoundManager::effectFolder)
        .Field("_audioSourceMusics", &SoundManager::_audioSourceMusics)
        .Field("_effects", &SoundManager::_effects)
        .Field("_rc", &SoundManager::_rc)
        .Method("PauseMusic", &SoundManager::PauseMusic)
        .Method("UnPauseMusic", &SoundManager::UnPauseMusic)
        .Method("StopMusic", &SoundManager::StopMusic)
        .Method("CheckStartStopMusic", &SoundManager::CheckStartStopMusic);
}

void SoundManager::Awake() {
    BaseManager::Awake();
    _rc = AddObject<SoundResourcesManager>();
}

SoundResourcesManager* SoundManager::resources() const { return _rc.get(); }

// Pitch, looping and position keep the SoundEffectSetup defaults: pitch 1, no loop, no parent to
// follow.
void SoundManager::PlayEffect(const std::string& song, float volume, const std::string& key, float delta) {
    SoundEffectSetup setup;
    setup.volume = volume;
    setup.key = key;
    setup.delta = delta;
    _PlayEffect(song, setup);
}

void SoundManager::PlayEffect(const std::string& song, float volume, float pitch, const std::string& key, float delta) {
    SoundEffectSetup setup;
    setup.volume = volume;
    setup.pitch = pitch;
    setup.key = key;
    setup.delta = delta;
    _PlayEffect(song, setup);
}

void SoundManager::PlayEffect(const std::string& song, float volume, float pitch, GameObject* spacialParent,
                              float spacialMaxDistance, bool loop, const std::string& key, float delta) {
    SoundEffectSetup setup;
    setup.volume = volume;
    setup.pitch = pitch;
    setup.spacialParent = spacialParent;
    setup.spacialMaxDistance = spacialMaxDistance;
    setup.loop = loop;
    setup.key = key;
    setup.delta = delta;
    _PlayEffect(song, setup);
}

// The folder's number indexes both randomEffects and the EnumNames list, so all three must keep
// the same order. Only the picked name is passed on: _PlayEffect looks it up again in the effects
// table, so a folder's clips must be listed there under the same names.
void SoundManager::PlayRandomEffectInFolder(EffectFolder folder, float volume, float pitch, GameObject* spacialParent,
                                            float spacialMaxDistance, bool loop, const std::string& key, float delta) {
    const auto index = static_cast<size_t>(folder);
    if (!_rc || index >= _rc->randomEffects.size()) return;
    const SoundResourcesManager::ClipTable& table = *_rc->randomEffects[index];
    if (table.empty()) {
        // Nothing to pick from: say which folder, rather than pick out of an empty table.
        Log::Error(std::string("[SOUNDMANAGER] EFFECT FOLDER EMPTY ") + EnumNames<EffectFolder>::names[index]);
        return;
    }
    auto it = table.begin();
    // The upper bound has to be exclusive: with 3 clips the step is 0, 1 or 2, while 3 would land
    // on end(), which must not be dereferenced.
    std::advance(it, Random::Range(0, static_cast<int>(table.size())));
    PlayEffect(it->first, volume, pitch, spacialParent, spacialMaxDistance, loop, key, delta);
}

// All three conditions are needed, and a missing manager or config counts as a refusal, so effects
// stay silent until HLManager has found its services.
bool SoundManager::CanEffect() const {
    HLManager* m = hlManager();
    if (!m || !m->hlConfig || !m->hlConfig->SoundEffect) return false;
    if (!m->dataManager || !m->dataManager->GetSoundEffect()) return false;
    return m->abTestingManager && m->abTestingManager->IsPlayerSample("sound");
}

void SoundManager::_PlayEffect(const std::string& song, const SoundEffectSetup& setup) {
    if (!CanEffect()) return;
    auto clip = _rc ? _rc->effects.find(song) : SoundResourcesManager::ClipTable::iterator{};
    // _rc is tested first because without it clip is an empty iterator that must not be compared
    // or read.
    if (!_rc || clip == _rc->effects.end() || !clip->second) {
        Log::Error("[SOUNDMANAGER] EFFECT NOT FOUND " + song);
        return;
    }
    const std::string elementKey = song + setup.key;
    const float now = Time::time;
    auto found = _effects.find(elementKey);
    // With the default delta of 0.03, a start at 5.00 sets the limit to 5.03: a request at 5.02 is
    // dropped, one at 5.03 plays. A dropped request does not move the limit, so a steady stream
    // still sounds at intervals.
    if (found != _effects.end() && now < found->second.time) return;  // a repeat within the window
    if (found == _effects.end())
        found = _effects.emplace(elementKey, SoundElement{AddObject<AudioSource>("AudioSourceEffects-" + song), 0}).first;
    SoundElement& element = found->second;
    element.time = now + setup.delta;
    AudioSource* source = element.audioSource.get();
    if (!source) return;  // it went with the character it was following
    source->volume = setup.volume;
    source->pitch = setup.pitch;
    if (setup.spacialParent) {
        // Passing false keeps the local transform instead of the world position; the zero position
        // then puts the source right on the parent, and it moves along with it.
        source->transform()->SetParent(setup.spacialParent->transform(), false);
        source->transform()->SetLocalPosition(Vector3::zero());
        source->maxDistance = setup.spacialMaxDistance;
        // Full loudness within half the hearing range (the crowd around the king), half as loud at its
        // edge: the sounds of the action are not drowned by the king's flat grunt.
        source->minDistance = setup.spacialMaxDistance * 0.5f;
        // Fully positional: without this the two distances would have no effect on loudness.
        source->spatialBlend = 1;
    }
    if (!setup.loop) {
        // A one-shot is given its clip with the call, whereas looping needs the clip set on the
        // source itself, as below.
        source->PlayOneShot(clip->second.get());
    } else {
        source->clip = clip->second;
        source->loop = true;
        source->Play();
    }
}

bool SoundManager::CanMusic() const {
    HLManager* m = hlManager();
    return m && m->hlConfig && m->hlConfig->SoundMusic && m->dataManager && m->dataManager->GetSoundMusic();
}

// While music is refused no source is created, so switching it on later stays silent until the
// next PlayMusic call. An unknown song is logged and leaves whatever was playing untouched.
void SoundManager::PlayMusic(const std::string& song, float volume) {
    if (!CanMusic()) return;
    if (!_audioSourceMusics) {
        _audioSourceMusics = AddObject<AudioSource>("AudioSourceMusics");
        _audioSourceMusics->loop = true;
    }
    auto clip = _rc ? _rc->musics.find(song) : SoundResourcesManager::ClipTable::iterator{};
    if (!_rc || clip == _rc->musics.end() || !clip->second) {
        Log::Error("[SOUNDMANAGER] MUSIC NOT FOUND " + song);
        return;
    }
    _audioSourceMusics->clip = clip->second;
    _audioSourceMusics->volume = volume;
    _audioSourceMusics->Play();
}

void SoundManager::PauseMusic() {
    if (_audioSourceMusics) _audioSourceMusics->Pause();
}

void SoundManager::UnPauseMusic() {
    // Checks the settings again, so music the player switched off during the pause stays silent.
    // PauseMusic needs no such check.
    if (_audioSourceMusics && CanMusic()) _audioSourceMusics->UnPause();
}

void SoundManager::StopMusic() {
    if (!_audioSourceMusics) return;
    _audioSourceMusics->Stop();
    // Without a clip, a later UnPause from the settings panel has nothing to resume.
    _audioSourceMusics->clip = nullptr;
}

// Applies the player's music switch to the existing source, pausing rather than stopping so that
// the song goes on from where it was. HLConfig is not asked again: the source exists only if
// PlayMusic once passed CanMusic, which checks it.
void SoundManager::CheckStartStopMusic() {
    if (!_audioSourceMusics) return;
    HLManager* m = hlManager();
    if (m && m->dataManager && m->dataManager->GetSoundMusic())
        _audioSourceMusics->UnPause();
    else
        _audioSourceMusics->Pause();
}

}  // namespace Hollin::GameUtils
