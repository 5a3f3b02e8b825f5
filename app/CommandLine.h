#pragma once
#include <optional>
#include <string>

namespace horde {

struct Options {
    bool headless = false;
    bool window = false;     // open a window even for a script
    bool autoplay = false;   // the bot plays
    long levels = 5;         // levels the bot plays before quitting
    std::string dataDir;     // empty: the default data directory
    std::string assetsDir;   // empty: found next to the program
    std::optional<unsigned> seed;
    std::optional<long> frames;
    std::string scriptFile;
    std::string dumpFile;    // empty: standard output
    std::string logFile;
    std::string abSample;    // forces this A/B-test sample for the run ("sound" hears effects)
    bool audio = false;      // open the audio device also when headless
    std::string audioWav;    // mix the sound into this WAV file, in game time, instead of a device
    int width = 0, height = 0;  // --size: the window's size in pixels; 0: fitted to the display
    bool help = false;
    bool version = false;    // --version: print the game's version and quit
    // --check-assets [DIR]: check the content of DIR (else --assets, else the default) and quit.
    bool checkAssets = false;
    // --bake-navmeshes DIR: bake every map's navigation mesh of the content (--assets, else the
    // default) into DIR, as the content build does, and quit.
    std::string bakeNavMeshesDir;
};

// Parses the command line. On a bad option or value returns nothing and sets `error`.
std::optional<Options> ParseCommandLine(int argc, char** argv, std::string& error);
const char* Usage();
// The line --version prints: the game's version and the utility layer's.
std::string VersionLine();

}  // namespace horde
