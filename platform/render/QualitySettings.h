#pragma once
#include <array>
#include <string>

namespace platform {

// What one quality level asks of the renderer.
struct QualityLevel {
    float resolutionScale = 1;     // fraction of the screen resolution drawn into, in (0, 1]
    bool shadows = true;           // whether shadows are drawn at all
    float particleMultiplier = 1;  // scales particle emission and caps, >= 0
};

// The quality levels 0 (Low), 1 (Medium) and 2 (High), and the one in force. The game picks one from
// its settings; the renderer and particle systems read the current level every frame.
class QualitySettings {
public:
    static constexpr int kLevelCount = 3;

    static int GetQualityLevel() { return current_; }
    // Out-of-range levels are refused with a logged error naming the value; the level is kept.
    static void SetQualityLevel(int level);
    // "Low", "Medium", "High".
    static const std::array<std::string, kLevelCount>& names();

    static const QualityLevel& GetLevel(int level);  // throws std::out_of_range naming a bad level
    // Replaces a level's values. Throws std::invalid_argument naming the level and the bad value.
    static void SetLevel(int level, const QualityLevel& values);

    // Values of the current level.
    static float resolutionScale() { return levels_[current_].resolutionScale; }
    static bool shadows() { return levels_[current_].shadows; }
    static float particleMultiplier() { return levels_[current_].particleMultiplier; }

    // Back to the built-in levels, with High in force.
    static void Reset();

private:
    static std::array<QualityLevel, kLevelCount> Defaults();
    static inline int current_ = kLevelCount - 1;
    static inline std::array<QualityLevel, kLevelCount> levels_ = Defaults();
};

}  // namespace platform
