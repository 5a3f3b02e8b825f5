#pragma once
#include "platform/assets/Asset.h"

namespace platform {

// How the local advertising network behaves: the parameters of the mediation service's simulated
// network, read from "Config/MediationNetwork" when the service starts. Times are seconds of real
// time (advertisements run while the game clock stands still).
class MediationNetwork : public Asset {
    PLATFORM_REFLECT(MediationNetwork, Asset)
public:
    static constexpr float kMaxAdSeconds = 30;

    float initDelay = 1;             // from the initialise call to the initialised event
    float loadLatencyMin = 1;        // a load answers after a latency drawn in [min, max]
    float loadLatencyMax = 3;
    float loadFailureRate = 0.1f;    // share of loads that fail (no fill)
    float displayFailureRate = 0;    // share of shows that fail to display
    float interstitialSeconds = 15;  // countdown of an interstitial, at most kMaxAdSeconds
    float rewardedSeconds = 30;      // countdown of a rewarded video, at most kMaxAdSeconds
    float closeDelay = 2;            // the close button appears this long after the ad
    float bannerRefreshSeconds = 30; // a shown banner loads a new advertisement this often
    bool consentApplies = false;     // whether consent rules apply to this player (region)

    // Refuses values outside their range, naming the field.
    void OnLoaded(const std::string& file) override;
    // The first field outside its range as "name: problem", or empty when all are sound.
    std::string Problem() const;
};

}  // namespace platform
