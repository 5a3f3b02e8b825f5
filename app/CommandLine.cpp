/*
 * Turns the program's arguments into an Options value and supplies the help and version text.
 * ParseCommandLine walks argv once, left to right, and an option that takes a value moves the
 * shared index past it. Nothing is carried out here: even help, version, the content check and the
 * bake only set fields for the caller to act on. The first bad argument ends the walk, so a single
 * message comes back at a time. Where an option is repeated, the later value replaces the earlier
 * one.
 */
#include "app/CommandLine.h"

#include <charconv>
#include <cstring>

#include "gameutils/HLConfig.h"
#include "platform/device/SystemDevice.h"

namespace horde {

// The adjacent literals join into one string with static storage, so the caller neither frees nor
// copies it. The defaults quoted in it are typed by hand: "default 5" for --levels has to change
// together with Options::levels.
const char* Usage() {
    return "usage: horde [--headless | --window] [--autoplay [--levels N]] [--data-dir DIR] [--assets DIR]\n"
           "             [--seed N] [--frames N] [--script FILE] [--dump FILE] [--log FILE] [--size WxH]\n"
           "             [--ab-sample NAME] [--audio] [--audio-wav FILE] [--help] [--version]\n"
           "       horde --check-assets [DIR]\n"
           "       horde --bake-navmeshes DIR [--assets DIR]\n"
           "  --headless       run without a window or audio device, in fixed frames of 0.02 s\n"
           "  --window         open a window even when running a script (default when a display exists)\n"
           "  --autoplay       the bot plays: it taps the buttons and steers with the joystick\n"
           "  --levels N       with --autoplay, quit after N finished levels (default 5)\n"
           "  --data-dir DIR   where progress and settings are stored (default $XDG_DATA_HOME/horde,\n"
           "                   else ~/.local/share/horde)\n"
           "  --assets DIR     the resource folder (default: ./assets, beside the program, or installed)\n"
           "  --seed N         seed of the game's random generator, to replay a run\n"
           "  --frames N       run N frames, then quit\n"
           "  --script FILE    run the steps of a JSON script, then quit\n"
           "  --dump FILE      where script dumps go, one JSON object per line (default stdout)\n"
           "  --log FILE       also write the log to FILE\n"
           "  --ab-sample NAME put this device in the A/B-test sample NAME for the run (\"sound\" hears\n"
           "                   the sound effects, other samples do not)\n"
           "  --audio          open the audio device also when running headless\n"
           "  --audio-wav FILE mix the sound into the WAV file FILE, in step with game time, instead of\n"
           "                   playing it on a device (also headless)\n"
           "  --size WxH       the window's size in pixels (default: a portrait phone screen fitted to the display)\n"
           "  --check-assets [DIR]  load every asset, template, map and the scene of DIR (default: the\n"
           "                   --assets folder), print every problem with file and place, exit 1 if any\n"
           "  --bake-navmeshes DIR  bake the navigation mesh of every map into DIR, where the game finds\n"
           "                   them (the build does this into bin/navmeshes), print each map's bake, exit\n"
           "                   1 if a map has none\n"
           "  --help           show this text\n"
           "  --version        show the game's version\n";
}

std::string VersionLine() {
    return "horde " + platform::SystemDevice::Instance().applicationVersion() + " (sdk " + Hollin::GameUtils::HLConfig::VERSION + ")";
}

namespace {
// Succeeds only when the whole text is the number. std::from_chars skips no leading spaces and
// stops at the first foreign character, so "12x" leaves ptr short of end and fails; a number too
// large for T fails through ec. After a failure `out` may still have been written (12 in that
// example), so use it only on success.
template <class T>
bool ParseNumber(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && end != text;
}
}  // namespace

// `error` is written only on failure and is not cleared on success, so test the returned optional
// rather than the text.
std::optional<Options> ParseCommandLine(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument whatever it looks like, even one starting with a dash. Since `i`
        // is captured by reference, the increment also keeps the main loop from reading the value
        // as an option.
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = arg + " needs " + what;
                return nullptr;
            }
            return argv[++i];
        };
        // The next argument as a path or folder: present and not empty.
        auto nonEmpty = [&](const char* noun) -> const char* {
            const char* v = value((std::string("a ") + noun).c_str());
            // A null `v` means value() has already set the message, so only a present but empty
            // argument is reported here.
            if (v && !*v) {
                error = arg + " needs a non-empty " + noun;
                return nullptr;
            }
            return v;
        };
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--window") {
            o.window = true;
        } else if (arg == "--autoplay") {
            o.autoplay = true;
        } else if (arg == "--levels") {
            const char* v = value("a number");
            long levels = 0;
            if (!v) return std::nullopt;
            // "0" parses but is refused: Autoplay::done() would be true before any level was
            // played.
            if (!ParseNumber(v, levels) || levels < 1) {
                error = "--levels needs a whole number of levels from 1 on, not \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.levels = levels;
        } else if (arg == "--check-assets") {
            o.checkAssets = true;
            // The folder is optional, so the next argument is taken only if it doesn't start with
            // a dash: in "--check-assets --audio" the second word stays an option. An empty
            // argument gets past this test and is refused just below.
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                if (!*argv[i + 1]) {
                    error = "--check-assets needs a non-empty folder";
                    return std::nullopt;
                }
                // Shares its field with --assets, so whichever of the two names a folder last
                // wins.
                o.assetsDir = argv[++i];
            }
        } else if (arg == "--bake-navmeshes") {
            const char* v = nonEmpty("folder");
            if (!v) return std::nullopt;
            o.bakeNavMeshesDir = v;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--data-dir" || arg == "--assets" || arg == "--script" || arg == "--dump" || arg == "--log") {
            const char* v = nonEmpty("path");
            if (!v) return std::nullopt;
            // The last arm stands for --log without testing for it. An option added to the
            // condition above needs its own arm here, or its value lands in logFile.
            std::string& dst = arg == "--data-dir" ? o.dataDir
                             : arg == "--assets"   ? o.assetsDir
                             : arg == "--script"   ? o.scriptFile
                             : arg == "--dump"     ? o.dumpFile
                                                   : o.logFile;
            dst = v;
        } else if (arg == "--ab-sample") {
            const char* v = value("a sample name");
            if (!v) return std::nullopt;
            std::string name = v;
            // Holds for an empty name as well as for one of only spaces and tabs. Any other name
            // is stored as given, surrounding blanks included.
            if (name.find_first_not_of(" \t") == std::string::npos) {
                error = "--ab-sample needs a sample name, such as sound";
                return std::nullopt;
            }
            o.abSample = name;
        } else if (arg == "--audio") {
            o.audio = true;
        } else if (arg == "--audio-wav") {
            const char* v = nonEmpty("path");
            if (!v) return std::nullopt;
            o.audioWav = v;
        } else if (arg == "--size") {
            const char* v = value("a size WxH");
            if (!v) return std::nullopt;
            std::string text = v;
            size_t x = text.find('x');
            int w = 0, h = 0;
            // The split is at the first 'x': "720x1280" gives 720 and 1280, while "720x1280x2"
            // leaves "1280x2", which ParseNumber refuses. The lower bound also keeps an accepted
            // size apart from 0, which in Options means fitted to the display.
            if (x == std::string::npos || !ParseNumber(text.substr(0, x).c_str(), w) || !ParseNumber(text.substr(x + 1).c_str(), h) ||
                w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--size needs a window size WIDTHxHEIGHT in pixels, each from 64 to 8192, not \"" + text + "\"";
                return std::nullopt;
            }
            o.width = w, o.height = h;
        } else if (arg == "--seed") {
            const char* v = value("a number");
            unsigned seed = 0;
            if (!v) return std::nullopt;
            // For an unsigned target std::from_chars accepts no minus sign, so "-1" is an error
            // instead of wrapping round to a large seed.
            if (!ParseNumber(v, seed)) {
                error = "--seed needs a whole number from 0 to 4294967295, not \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.seed = seed;
        } else if (arg == "--frames") {
            const char* v = value("a number");
            long frames = 0;
            if (!v) return std::nullopt;
            // Zero is allowed and differs from leaving the option out, which keeps the optional
            // empty.
            if (!ParseNumber(v, frames) || frames < 0) {
                error = "--frames needs a whole number of frames, not \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.frames = frames;
        } else {
            error = "unknown option \"" + arg + "\"";
            return std::nullopt;
        }
    }
    // Checked after the loop so that the order of the two options doesn't matter.
    if (o.headless && o.window) {
        error = "--headless and --window exclude each other";
        return std::nullopt;
    }
    // Reached only when every argument was good: --help followed by an unknown option still
    // returns the error.
    return o;
}

}  // namespace horde
