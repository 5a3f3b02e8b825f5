/*
 * Turns the text of a scripted run into a checked list of steps. LoadScript reads the whole file
 * and hands it to ReadScript, which parses the JSON and goes through the array in order, testing
 * each step's value before it is stored. The first problem throws an AssetError and the steps read
 * so far are dropped, so a caller gets either the complete list or none of it. No step is carried
 * out here.
 */
#include "app/Script.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/assets/AssetReader.h"
#include "platform/core/ReflectionCodecs.h"

namespace horde {

using platform::AssetError;
using platform::Json;

// The bytes are read unchanged (binary mode) and in one go. An empty file opens normally and
// passes on an empty text, so it is the parser that judges it.
std::vector<ScriptStep> LoadScript(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw AssetError(file, "", "cannot be opened");
    std::stringstream text;
    text << in.rdbuf();
    return ReadScript(file, text.str());
}

// Each value's type is tested before it is read with get, so a wrong type is reported with its
// place in the script. An empty array gives an empty list.
std::vector<ScriptStep> ReadScript(const std::string& file, const std::string& text) {
    Json doc = platform::AssetReader::Parse(file, text);
    if (!doc.is_array()) throw AssetError(file, "", "a script is a JSON array of steps");
    std::vector<ScriptStep> steps;
    for (size_t i = 0; i < doc.size(); ++i) {
        const Json& s = doc[i];
        std::string place = "[" + std::to_string(i) + "]";
        // Captures `place` by reference, so an error raised after the key is appended reads
        // "[3].frames" and an earlier one just "[3]". It always throws: the code after each check
        // relies on not being reached with a bad value.
        auto fail = [&](const std::string& problem) { throw AssetError(file, place, problem); };
        if (!s.is_object() || s.size() != 1)
            fail("a step is an object with one key: frames, seconds, dump, quit, stick, release, tap, press, screenshot or state");
        const std::string key = s.begin().key();
        const Json& v = s.begin().value();
        ScriptStep step;
        // Taken before the key is appended, so the step keeps the bare index.
        step.place = place;
        place += "." + key;
        const std::string limit = std::to_string(kMaxScriptFrames);
        if (key == "frames") {
            // The parser stores a non-negative whole number as unsigned and a negative one as
            // signed: 5 passes, -1 is refused here, and 2.0 is refused because it is a
            // floating-point number.
            if (!v.is_number_integer() || (!v.is_number_unsigned() && v.get<long long>() < 0))
                fail("expected a whole number of frames");
            // Compared as unsigned, so a number too big for a signed type cannot turn negative and
            // slip under the limit.
            if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(kMaxScriptFrames))
                fail(v.dump() + " frames is more than the " + limit + " a step may run");
            step.kind = ScriptStep::Kind::Frames;
            step.frames = v.get<long>();
        } else if (key == "seconds") {
            if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0) fail("expected a number of seconds");
            // Tested before rounding, which keeps the argument of lround within what a long can
            // hold.
            if (v.get<double>() / 0.02 > static_cast<double>(kMaxScriptFrames))
                fail(v.dump() + " seconds is more than the " + std::to_string(kMaxScriptFrames / 50) + " a step may run");
            step.kind = ScriptStep::Kind::Frames;
            // Rounded to the nearest frame: 1 second gives 50 frames, and 0.005 seconds (a quarter
            // of a frame) gives 0.
            step.frames = std::lround(v.get<double>() / 0.02);
        } else if (key == "dump") {
            if (!v.is_string()) fail("expected a label");
            step.kind = ScriptStep::Kind::Dump;
            step.text = v.get<std::string>();
        } else if (key == "quit") {
            if (v != true) fail("expected true");
            step.kind = ScriptStep::Kind::Quit;
        } else if (key == "stick") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) fail("expected [x, y]");
            // Each axis is limited by itself, so [1, 1] is accepted although its length is about
            // 1.41.
            for (const Json& c : v)
                if (!(std::fabs(c.get<double>()) <= 1)) fail("expected [x, y] with each from -1 to 1");
            step.kind = ScriptStep::Kind::Stick;
            step.x = v[0].get<float>();
            step.y = v[1].get<float>();
        } else if (key == "release") {
            if (v != true) fail("expected true");
            step.kind = ScriptStep::Kind::Release;
        } else if (key == "tap") {
            if (!v.is_string() || v.get<std::string>().empty()) fail("expected the name of a button's object");
            step.kind = ScriptStep::Kind::Tap;
            step.text = v.get<std::string>();
        } else if (key == "press") {
            // A finger on the window: where a button is drawn (by its object's name), or at [x, y].
            step.kind = ScriptStep::Kind::Press;
            // A name fills `text`; a point leaves it empty, and that is how the two forms are told
            // apart later. An empty name fits neither and is refused.
            if (v.is_string() && !v.get<std::string>().empty()) {
                step.text = v.get<std::string>();
            } else if (v.is_array() && v.size() == 2 && v[0].is_number() && v[1].is_number() &&
                       std::isfinite(v[0].get<double>()) && std::isfinite(v[1].get<double>())) {
                step.x = v[0].get<float>();
                step.y = v[1].get<float>();
            } else {
                fail("expected the name of a button's object or [x, y] in window pixels");
            }
        } else if (key == "screenshot") {
            if (!v.is_string() || v.get<std::string>().empty()) fail("expected the name of a PNG file");
            step.kind = ScriptStep::Kind::Screenshot;
            step.text = v.get<std::string>();
        } else if (key == "state") {
            // Moves the game straight to a state (Win as a level's end does): to reach every screen.
            if (!v.is_string() || (v != "Home" && v != "Playing" && v != "Win" && v != "Lose"))
                fail("expected a game state: \"Home\", \"Playing\", \"Win\" or \"Lose\"");
            step.kind = ScriptStep::Kind::State;
            step.text = v.get<std::string>();
        } else {
            fail("unknown step \"" + key + "\"");
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace horde
