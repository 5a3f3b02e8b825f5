#pragma once
#include <string>

#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Records periods of play. Each game (one attempt at a level) becomes a start line and an end line in a
// JSON-lines file in the data directory, written and flushed at once, so a crash keeps what happened.
class AnalyticsManager : public BaseManager {
    PLATFORM_REFLECT(AnalyticsManager, BaseManager)
public:
    // The file the records go to; empty means nothing is written. Set by the application at start.
    static inline std::string recordFile;

    void OnGameStarted(int level);
    void OnGameFinished(bool win, float score);
    void AddEvent(const std::string& key);

    // The advertising events.
    void BannerShow() { AddEvent("banner_show"); }
    void BannerClick() { AddEvent("banner_click"); }
    void InterstitialShow() { AddEvent("interstitial_show"); }
    void InterstitialClick() { AddEvent("interstitial_click"); }
    void RewardedShow() { AddEvent("rewarded_show"); }
    void RewardedClick() { AddEvent("rewarded_click"); }

    // Frame-rate statistics since the last reset (real time), reported with the end of each game.
    void Update() override;
    void ResetAllFps();
    float AverageFps() const;

private:
    void Write(const std::string& line);
    int _level = 0;
    float _startTime = 0;
    bool _open = false;
    int _gamesStarted = 0;
    int _gamesFinished = 0;
    int _fpsFrames = 0;
    float _fpsSeconds = 0;
};

}  // namespace Hollin::GameUtils
