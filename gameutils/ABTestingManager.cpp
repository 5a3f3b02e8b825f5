/*
 * Draws a sample name, keeps it in PlayerPrefs and compares it with the names callers ask for. The
 * questions go through GetPlayerSample, which on its first call has GenerateSample draw if nothing
 * is stored, applies the forced samples and caches the answer. Names carry the configuration's
 * version in front, as in "2-control".
 */
#include "gameutils/ABTestingManager.h"

#include <vector>

#include "gameutils/HLConfig.h"
#include "gameutils/HLManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/storage/PlayerPrefs.h"

namespace Hollin::GameUtils {

using namespace platform;

PLATFORM_DEFINE_TYPE(ABTestingManager)
void ABTestingManager::Reflect(TypeBuilder<ABTestingManager>& t) {
    t.Static("PLAYER_SAMPLE", &ABTestingManager::PLAYER_SAMPLE)
        .Static("developmentBuild", &ABTestingManager::developmentBuild)
        .Static("forcedSample", &ABTestingManager::forcedSample);
}

namespace {
std::string Trim(const std::string& s) {
    const char* blanks = " \t\r\n\f\v";
    size_t b = s.find_first_not_of(blanks);
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(blanks);
    return s.substr(b, e - b + 1);
}

const HLConfig* Config() {
    HLManager* m = BaseManager::HLMANAGER.get();
    return m && m->hlConfig ? m->hlConfig.get() : nullptr;
}
}  // namespace

void ABTestingManager::Start() { Log::Info("[AB Testing] : " + GetPlayerSample()); }

// A stored sample is not drawn again, even after ABVersion changes: a device holding "2-red" keeps
// it under version 3, where it no longer equals "3-red".
void ABTestingManager::GenerateSample() {
    if (PlayerPrefs::HasKey(PLAYER_SAMPLE)) return;
    const HLConfig* cfg = Config();
    std::vector<std::string> samples;
    if (cfg && !cfg->ABSamples.empty()) {
        std::string version = std::to_string(cfg->ABVersion);
        // The control group comes first and is added by the code: version 2 with samples red and
        // blue gives 2-control, 2-red and 2-blue.
        samples.push_back(version + "-control");
        for (const auto& s : cfg->ABSamples) samples.push_back(version + "-" + Trim(s));
    }
    float r = Random::Value();
    std::string chosen;
    const size_t n = samples.size();
    // Cuts 0 to 1 into n equal parts. With three samples and r = 0.5, 0.33 is not above r but 0.67
    // is, so the second is chosen.
    for (size_t i = 0; i < n; ++i)
        if (r < static_cast<float>(i + 1) / static_cast<float>(n)) {
            chosen = samples[i];
            break;
        }
    PlayerPrefs::SetString(PLAYER_SAMPLE, chosen);
}

std::string ABTestingManager::GetPlayerSample() {
    if (_sample) return *_sample;
    GenerateSample();
    _sample = PlayerPrefs::GetString(PLAYER_SAMPLE, "");
    const HLConfig* cfg = Config();
    // Later assignments win. Forced samples go only into the cache, so the stored draw survives
    // them; they must be set before the first call.
    if (developmentBuild && cfg && !cfg->ABForcedSample.empty())
        _sample = Trim(std::to_string(cfg->ABVersion) + "-" + cfg->ABForcedSample);
    if (!forcedSample.empty()) _sample = Trim(std::to_string(cfg ? cfg->ABVersion : 1) + "-" + Trim(forcedSample));
    return *_sample;
}

bool ABTestingManager::IsPlayerSample(const std::string& a) {
    auto it = _results.find(a);
    if (it != _results.end()) return it->second;
    const HLConfig* cfg = Config();
    std::string expected = Trim(std::to_string(cfg ? cfg->ABVersion : 1) + "-" + a);
    bool result = GetPlayerSample() == expected;
    _results[a] = result;
    return result;
}

bool ABTestingManager::IsPlayerSampleContaine(const std::string& a) {
    const HLConfig* cfg = Config();
    std::string prefix = std::to_string(cfg ? cfg->ABVersion : 1) + "-";
    std::string sample = GetPlayerSample();
    // The version has to stand at the very start: "12-red" does not pass for version 2, although
    // it contains "2-".
    return sample.rfind(prefix, 0) == 0 && sample.find(a) != std::string::npos;
}

}  // namespace Hollin::GameUtils
