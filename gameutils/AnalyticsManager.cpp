/*
 * Appends one JSON line to a file for each game start, game end and named event, and keeps a
 * running frame rate for the end lines. OnGameStarted stores the level and start time that
 * OnGameFinished reads back, so it has to come first. Update feeds the frame counters, which run
 * on from one game to the next until ResetAllFps clears them.
 */
#include "gameutils/AnalyticsManager.h"

#include <chrono>
#include <fstream>

#include "platform/core/Log.h"
#include "platform/core/Reflection.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/time/Time.h"

namespace Hollin::GameUtils {

using namespace platform;

PLATFORM_DEFINE_TYPE(AnalyticsManager)
void AnalyticsManager::Reflect(TypeBuilder<AnalyticsManager>& t) {
    t.Field("_level", &AnalyticsManager::_level)
        .Field("_open", &AnalyticsManager::_open)
        .Field("_gamesStarted", &AnalyticsManager::_gamesStarted)
        .Field("_gamesFinished", &AnalyticsManager::_gamesFinished)
        .Field("_fpsFrames", &AnalyticsManager::_fpsFrames)
        .Field("_fpsSeconds", &AnalyticsManager::_fpsSeconds)
        .Static("recordFile", &AnalyticsManager::recordFile);
}

namespace {
long long NowSeconds() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

void AnalyticsManager::Write(const std::string& line) {
    if (recordFile.empty()) return;
    // Opened in append mode for each line, so earlier records stay and no file handle is held
    // between events.
    std::ofstream out(recordFile, std::ios::app);
    if (!out) {
        Log::Warning("[Analytics] cannot write " + recordFile);
        return;
    }
    out << line << '\n';
    out.flush();
}

void AnalyticsManager::OnGameStarted(int level) {
    _level = level;
    _startTime = Time::time;
    _open = true;
    ++_gamesStarted;
    Json j = {{"event", "game_start"}, {"level", level}, {"at", NowSeconds()}};
    Write(j.dump());
}

void AnalyticsManager::OnGameFinished(bool win, float score) {
    // Built before _open is cleared, because playTime depends on it: an end with no game open
    // reports 0 and the last level set.
    Json j = {{"event", "game_end"},
              {"level", _level},
              {"result", win ? "WIN" : "LOSE"},
              {"score", score},
              {"playTime", _open ? Time::time - _startTime : 0.0f},
              {"fps", AverageFps()},
              {"at", NowSeconds()}};
    _open = false;
    ++_gamesFinished;
    Write(j.dump());
}

void AnalyticsManager::Update() {
    ++_fpsFrames;
    // Unscaled time keeps the rate true while the game clock is slowed or stopped.
    _fpsSeconds += Time::unscaledDeltaTime;
}

void AnalyticsManager::ResetAllFps() {
    _fpsFrames = 0;
    _fpsSeconds = 0;
}

// 120 frames over 2 seconds give 60; with no time gathered, as just after a reset, the result is 0
// instead of a division by zero.
float AnalyticsManager::AverageFps() const { return _fpsSeconds > 0 ? _fpsFrames / _fpsSeconds : 0.0f; }

void AnalyticsManager::AddEvent(const std::string& key) {
    if (recordFile.empty()) return;  // events come during play (ad loads): no line is made for nobody
    Json j = {{"event", key}, {"at", NowSeconds()}};
    Write(j.dump());
}

}  // namespace Hollin::GameUtils
