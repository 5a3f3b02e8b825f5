/*
 * Keeps the listener in the audio system's list while it is enabled; the destructor unregisters as
 * well, which changes nothing if OnDisable already did, and without an audio system each step is
 * skipped.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/AudioSystem.h"
#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(AudioListener)
void AudioListener::Reflect(TypeBuilder<AudioListener>&) {}

AudioListener::~AudioListener() {
    if (AudioSystem* sys = AudioSystem::Find()) sys->Unregister(this);
}

void AudioListener::OnEnable() {
    if (AudioSystem* sys = AudioSystem::Find()) sys->Register(this);
}

void AudioListener::OnDisable() {
    if (AudioSystem* sys = AudioSystem::Find()) sys->Unregister(this);
}

}  // namespace platform
