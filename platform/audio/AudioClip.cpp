#include "platform/audio/AudioClip.h"

#include <memory>

#include "platform/assets/Resources.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/WavFile.h"
#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(AudioClip)
void AudioClip::Reflect(TypeBuilder<AudioClip>& t) {
    t.Property("length", &AudioClip::length).Property("channels", &AudioClip::channels).Property("frequency", &AudioClip::frequency);
}

namespace {
// Sounds are read from their own files by the resource store.
[[maybe_unused]] const bool kWavRegistered = [] {
    Resources::RegisterFileType(".wav", [](const std::string& file) -> std::unique_ptr<Asset> {
        return AudioClip::FromWavFile(file);
    });
    return true;
}();
}  // namespace

AudioClip::~AudioClip() {
    // A backend that made a buffer of this clip lets go of it (and of the voices playing it).
    AudioSystem::ForgetClip(this);
}

std::unique_ptr<AudioClip> AudioClip::Create(const std::string& name, std::vector<int16_t> samples, int channels,
                                             int frequency) {
    auto clip = std::make_unique<AudioClip>();
    clip->assetPath = name;
    clip->channels_ = channels < 1 ? 1 : channels;
    clip->frequency_ = frequency < 1 ? 1 : frequency;
    clip->samples_ = std::move(samples);
    clip->samples_.resize(clip->samples_.size() / clip->channels_ * clip->channels_);
    return clip;
}

std::unique_ptr<AudioClip> AudioClip::FromWavFile(const std::string& file) {
    PcmData pcm = ReadWav(file);
    return Create("", std::move(pcm.samples), pcm.channels, pcm.sampleRate);
}

}  // namespace platform
