/*
 * Lists the network's timing, failure-rate and consent settings for reflection and checks their
 * values. Problem describes the first broken rule as text, and OnLoaded splits that text into a
 * field path and a reason for the AssetError it throws.
 */
#include "platform/device/MediationNetwork.h"

#include <cmath>

#include "platform/core/ReflectionCodecs.h"


namespace platform {

PLATFORM_DEFINE_TYPE(MediationNetwork)
void MediationNetwork::Reflect(TypeBuilder<MediationNetwork>& t) {
    t.Field("initDelay", &MediationNetwork::initDelay)
        .Field("loadLatencyMin", &MediationNetwork::loadLatencyMin)
        .Field("loadLatencyMax", &MediationNetwork::loadLatencyMax)
        .Field("loadFailureRate", &MediationNetwork::loadFailureRate)
        .Field("displayFailureRate", &MediationNetwork::displayFailureRate)
        .Field("interstitialSeconds", &MediationNetwork::interstitialSeconds)
        .Field("rewardedSeconds", &MediationNetwork::rewardedSeconds)
        .Field("closeDelay", &MediationNetwork::closeDelay)
        .Field("bannerRefreshSeconds", &MediationNetwork::bannerRefreshSeconds)
        .Field("consentApplies", &MediationNetwork::consentApplies);
}

// An empty result means the settings are valid. Each message must begin with the field's name and
// ": ", because OnLoaded cuts it there.
std::string MediationNetwork::Problem() const {
    // NaN would pass both v < 0 and the upper-limit tests below, so it is caught here along with
    // infinity.
    auto bad = [](float v) { return !std::isfinite(v) || v < 0; };
    if (bad(initDelay)) return "initDelay: must be a number of seconds >= 0";
    if (bad(loadLatencyMin)) return "loadLatencyMin: must be a number of seconds >= 0";
    if (bad(loadLatencyMax) || loadLatencyMax < loadLatencyMin) return "loadLatencyMax: must be >= loadLatencyMin";
    if (bad(loadFailureRate) || loadFailureRate > 1) return "loadFailureRate: must be in [0, 1]";
    if (bad(displayFailureRate) || displayFailureRate > 1) return "displayFailureRate: must be in [0, 1]";
    // The message spells out the limit, so a change to kMaxAdSeconds needs the text changed too.
    if (bad(interstitialSeconds) || interstitialSeconds <= 0 || interstitialSeconds > kMaxAdSeconds)
        return "interstitialSeconds: must be in (0, 30]";
    if (bad(rewardedSeconds) || rewardedSeconds <= 0 || rewardedSeconds > kMaxAdSeconds)
        return "rewardedSeconds: must be in (0, 30]";
    if (bad(closeDelay)) return "closeDelay: must be a number of seconds >= 0";
    if (bad(bannerRefreshSeconds) || bannerRefreshSeconds <= 0) return "bannerRefreshSeconds: must be > 0";
    return {};
}

void MediationNetwork::OnLoaded(const std::string& file) {
    std::string p = Problem();
    if (p.empty()) return;
    // For "closeDelay: must be a number of seconds >= 0" the colon is at 10, which gives the path
    // "fields.closeDelay" and a reason starting at index 12.
    size_t colon = p.find(": ");
    throw AssetError(file, "fields." + p.substr(0, colon), p.substr(colon + 2));
}

}  // namespace platform
