/*
 * Lists the configuration's settings for reflection, each under a text name, and gives its
 * warnings a common prefix.
 */
#include "gameutils/HLConfig.h"

#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(HLConfig)
void HLConfig::Reflect(platform::TypeBuilder<HLConfig>& t) {
    // A setting added to the class needs its own entry here to be reflected. VERSION is registered
    // as a static because it belongs to the class and not to one asset.
    t.Field("SoundEffect", &HLConfig::SoundEffect)
        .Field("SoundMusic", &HLConfig::SoundMusic)
        .Field("Vibration", &HLConfig::Vibration)
        .Field("ABVersion", &HLConfig::ABVersion)
        .Field("ABForcedSample", &HLConfig::ABForcedSample)
        .Field("ABSamples", &HLConfig::ABSamples)
        .Field("BannerDisplayOnInit", &HLConfig::BannerDisplayOnInit)
        .Field("InterstitialInterval", &HLConfig::InterstitialInterval)
        .Field("AndroidInterstitial", &HLConfig::AndroidInterstitial)
        .Field("AndroidRewarded", &HLConfig::AndroidRewarded)
        .Field("AndroidBanner", &HLConfig::AndroidBanner)
        .Field("SdkKey", &HLConfig::SdkKey)
        .Static("VERSION", &HLConfig::VERSION);
}

// No space is put in between: "no key" is logged as "[GameUtils][CONFIG]no key".
void HLConfig::LogWarning(const std::string& msg) { platform::Log::Warning("[GameUtils][CONFIG]" + msg); }

}  // namespace Hollin::GameUtils
