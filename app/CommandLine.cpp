#include "app/CommandLine.h"

#include <charconv>
#include <cstring>

namespace horde {

const char* Usage() {
    return "usage: horde [--headless | --window] [--autoplay [--levels N]] [--data-dir DIR] [--assets DIR]\n"
           "             [--seed N] [--frames N] [--script FILE] [--dump FILE] [--log FILE] [--help]\n"
           "       horde --check-assets [DIR]\n"
           "  --headless       run without a window or audio device, in fixed frames of 0.02 s\n"
           "  --window         open a window even when running a script (default when a display exists)\n"
           "  --autoplay       the bot plays: it taps the buttons and steers with the joystick\n"
           "  --levels N       with --autoplay, quit after N finished levels (default 5)\n"
           "  --data-dir DIR   where progress and settings are stored (default $XDG_DATA_HOME/horde,\n"
           "                   else ~/.local/share/horde)\n"
           "  --assets DIR     the resource folder (default: assets/ of the checkout)\n"
           "  --seed N         seed of the game's random generator, to replay a run\n"
           "  --frames N       run N frames, then quit\n"
           "  --script FILE    run the steps of a JSON script, then quit\n"
           "  --dump FILE      where script dumps go, one JSON object per line (default stdout)\n"
           "  --log FILE       also write the log to FILE\n"
           "  --check-assets [DIR]  load every asset, template, map and the scene of DIR (default: the\n"
           "                   --assets folder), print every problem with file and place, exit 1 if any\n"
           "  --help           show this text\n";
}

namespace {
template <class T>
bool ParseNumber(const char* text, T& out) {
    const char* end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end && end != text;
}
}  // namespace

std::optional<Options> ParseCommandLine(int argc, char** argv, std::string& error) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                error = arg + " needs " + what;
                return nullptr;
            }
            return argv[++i];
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
            if (!ParseNumber(v, levels) || levels < 1) {
                error = "--levels needs a whole number of levels from 1 on, not \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.levels = levels;
        } else if (arg == "--check-assets") {
            o.checkAssets = true;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                if (!*argv[i + 1]) {
                    error = "--check-assets needs a non-empty folder";
                    return std::nullopt;
                }
                o.assetsDir = argv[++i];
            }
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--data-dir" || arg == "--assets" || arg == "--script" || arg == "--dump" || arg == "--log") {
            const char* v = value("a path");
            if (!v) return std::nullopt;
            if (!*v) {
                error = arg + " needs a non-empty path";
                return std::nullopt;
            }
            std::string& dst = arg == "--data-dir" ? o.dataDir
                             : arg == "--assets"   ? o.assetsDir
                             : arg == "--script"   ? o.scriptFile
                             : arg == "--dump"     ? o.dumpFile
                                                   : o.logFile;
            dst = v;
        } else if (arg == "--seed") {
            const char* v = value("a number");
            unsigned seed = 0;
            if (!v) return std::nullopt;
            if (!ParseNumber(v, seed)) {
                error = "--seed needs a whole number from 0 to 4294967295, not \"" + std::string(v) + "\"";
                return std::nullopt;
            }
            o.seed = seed;
        } else if (arg == "--frames") {
            const char* v = value("a number");
            long frames = 0;
            if (!v) return std::nullopt;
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
    if (o.headless && o.window) {
        error = "--headless and --window exclude each other";
        return std::nullopt;
    }
    return o;
}

}  // namespace horde
