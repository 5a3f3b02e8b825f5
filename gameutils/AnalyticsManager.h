#pragma once
#include <string>

#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Records periods of play. Each game (one attempt at a level) becomes a start line and an end line in a
// JSON-lines file in the data directory, written and flushed at once, so a crash keeps what happened.
class AnalyticsManager : public BaseManager {
    HL_REFLECT(AnalyticsManager, BaseManager)
public:
    // The file the records go to; empty means nothing is written. Set by the application at start.
    static inline std::string recordFile;

    void OnGameStarted(int level);
    void OnGameFinished(bool win, float score);
    void AddEvent(const std::string& key);

private:
    void Write(const std::string& line);
    int _level = 0;
    float _startTime = 0;
    bool _open = false;
    int _gamesStarted = 0;
    int _gamesFinished = 0;
};

}  // namespace Hollin::GameUtils
