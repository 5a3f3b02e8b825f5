#pragma once
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace horde {

// One step of a scripted run (--script FILE): a JSON array of objects, run in order.
struct ScriptStep {
    enum class Kind { Frames, Dump, Quit, Stick, Release, Tap, Press, Screenshot, State };
    Kind kind = Kind::Frames;
    long frames = 0;      // Frames; {"seconds": S} becomes S / 0.02 frames
    std::string text;     // Dump label, Tap or Press button name, Screenshot file, State name
    float x = 0, y = 0;   // Stick direction; Press point in window pixels when no name is given
    std::string place;    // "[3]": where the step is in the file, for errors while running
};

// The longest wait one step may ask for: 3,600,000 frames, 72,000 s (20 hours) of game time.
constexpr long kMaxScriptFrames = 3'600'000;

// Reads a script file; refuses a malformed one with an AssetError naming the file, the step and the problem.
std::vector<ScriptStep> LoadScript(const std::string& file);
// The same for the text of a script, `file` naming it in errors.
std::vector<ScriptStep> ReadScript(const std::string& file, const std::string& text);

}  // namespace horde
