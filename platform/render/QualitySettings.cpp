/*
 * Guards a table of quality values and the index of the level in force, both static and so shared
 * by the whole process. Selecting a level only moves the index, while SetLevel rewrites a table
 * row, so editing the row in force shows at the next read of the current values. A bad level is
 * logged and ignored when selecting, but throws when a row is read or written.
 */
#include "platform/render/QualitySettings.h"

#include <cmath>
#include <stdexcept>

#include "platform/core/Log.h"

namespace platform {

std::array<QualityLevel, QualitySettings::kLevelCount> QualitySettings::Defaults() {
    // Low keeps older phones smooth: fewer pixels, no shadows, a quarter of the particles.
    return {QualityLevel{0.5f, false, 0.25f}, QualityLevel{0.75f, false, 0.5f}, QualityLevel{1.0f, true, 1.0f}};
}

const std::array<std::string, QualitySettings::kLevelCount>& QualitySettings::names() {
    static const std::array<std::string, kLevelCount> n = {"Low", "Medium", "High"};
    return n;
}

void QualitySettings::SetQualityLevel(int level) {
    if (level < 0 || level >= kLevelCount) {
        Log::Error("QualitySettings.SetQualityLevel: no quality level " + std::to_string(level) + " (levels are 0 to " +
                   std::to_string(kLevelCount - 1) + "); keeping " + names()[current_]);
        return;
    }
    current_ = level;
}

const QualityLevel& QualitySettings::GetLevel(int level) {
    if (level < 0 || level >= kLevelCount)
        throw std::out_of_range("QualitySettings.GetLevel: no quality level " + std::to_string(level));
    return levels_[level];
}

void QualitySettings::SetLevel(int level, const QualityLevel& v) {
    if (level < 0 || level >= kLevelCount)
        throw std::invalid_argument("QualitySettings.SetLevel: no quality level " + std::to_string(level));
    const std::string where = "QualitySettings.SetLevel(" + names()[level] + "): ";
    // The range test is negated so that NaN, which fails both comparisons, is refused too.
    if (!(v.resolutionScale > 0 && v.resolutionScale <= 1))
        throw std::invalid_argument(where + "resolutionScale must be in (0, 1], got " + std::to_string(v.resolutionScale));
    // Infinity passes the >= 0 test, hence the separate finiteness check.
    if (!(v.particleMultiplier >= 0 && std::isfinite(v.particleMultiplier)))
        throw std::invalid_argument(where + "particleMultiplier must be a finite number >= 0, got " + std::to_string(v.particleMultiplier));
    levels_[level] = v;
}

void QualitySettings::Reset() {
    levels_ = Defaults();
    current_ = kLevelCount - 1;
}

}  // namespace platform
