#pragma once
#include <map>
#include <optional>
#include <string>

#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Assigns the device, once per install, to one of the configured A/B-test samples with equal shares,
// and answers which sample it is in.
class ABTestingManager : public BaseManager {
    PLATFORM_REFLECT(ABTestingManager, BaseManager)
public:
    static inline const std::string PLAYER_SAMPLE = "HL_PLAYER_SAMPLE";

    void Start() override;

    std::string GetPlayerSample();
    bool IsPlayerSample(const std::string& a);
    bool IsPlayerSampleContaine(const std::string& a);

    // Development builds honour the configuration's forced sample.
    static inline bool developmentBuild = false;
    // A sample forced for this run from outside (the command line), in any build, as the
    // configuration's forced sample is in a development build; it wins over both. Empty: none.
    static inline std::string forcedSample;

private:
    void GenerateSample();
    std::map<std::string, bool> _results;
    std::optional<std::string> _sample;
};

}  // namespace Hollin::GameUtils
