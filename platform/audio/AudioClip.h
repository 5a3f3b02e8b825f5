#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/Asset.h"

namespace platform {

// A sound: 16-bit samples, one or two channels, at their own rate. Loaded from a ".wav" file under
// the resource root ("Sounds/Effects/GunShot" is assets/Sounds/Effects/GunShot.wav); only mono clips
// can sound positional (a stereo clip plays flat wherever its source is).
class AudioClip : public Asset {
    PLATFORM_REFLECT(AudioClip, Asset)
public:
    AudioClip() = default;
    AudioClip(const AudioClip& o) : Asset(o), samples_(o.samples_), channels_(o.channels_), frequency_(o.frequency_) {}
    ~AudioClip() override;

    // A clip built from samples (`channels` interleaved), for sounds made in code.
    static std::unique_ptr<AudioClip> Create(const std::string& name, std::vector<int16_t> samples, int channels,
                                             int frequency);
    // Decodes a WAV file; throws AssetError naming the file, the place and the problem.
    static std::unique_ptr<AudioClip> FromWavFile(const std::string& file);

    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    size_t samplesPerChannel() const { return channels_ > 0 ? samples_.size() / static_cast<size_t>(channels_) : 0; }
    float length() const { return frequency_ > 0 ? static_cast<float>(samplesPerChannel()) / frequency_ : 0; }
    const std::vector<int16_t>& samples() const { return samples_; }

private:
    std::vector<int16_t> samples_;
    int channels_ = 1;
    int frequency_ = 22050;
};

}  // namespace platform
