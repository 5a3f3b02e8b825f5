#pragma once
#include <string>
#include <vector>

#include "platform/assets/Asset.h"

namespace Hollin::GameUtils {

// The utility layer's per-application configuration asset. The defaults are those of a new asset.
class HLConfig : public platform::Asset {
    PLATFORM_REFLECT(HLConfig, platform::Asset)
public:
    static inline const std::string VERSION = "1.17.0";

    bool SoundEffect = false;
    bool SoundMusic = false;
    bool Vibration = false;
    int ABVersion = 1;
    std::string ABForcedSample;
    std::vector<std::string> ABSamples;
    bool BannerDisplayOnInit = true;
    float InterstitialInterval = 20;
    std::string AndroidInterstitial;
    std::string AndroidRewarded;
    std::string AndroidBanner;
    // The application's key for the advertising mediation service (86 characters of letters, digits,
    // '-' and '_'), which belongs to the application's account with the service.
    std::string SdkKey;

    // Logs "[GameUtils][CONFIG]" followed directly by msg, as a warning.
    static void LogWarning(const std::string& msg);
};

}  // namespace Hollin::GameUtils
