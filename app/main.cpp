// Horde: steer the crowned leader of a zombie horde through a small town.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <dlfcn.h>
#endif

#include "app/CommandLine.h"
#include "app/ContentCheck.h"
#include "app/GameApp.h"
#include "app/NavMeshBake.h"

namespace {
// The sound libraries' own error lines stay out of the terminal: without a sound card ALSA prints
// nine of them, and OpenAL Soft one more, before the game's own line that it runs silent.
// OpenAL Soft loads ALSA itself, so a quiet error handler set on the same loaded copy holds for it.
// ALSOFT_LOGLEVEL set by hand still turns OpenAL Soft's log on.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}
#endif

void QuietSoundLibraries() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL)) {
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
        if (setHandler) setHandler(IgnoreAlsaError);
    }
#endif
}
}  // namespace

int main(int argc, char** argv) {
    std::string error;
    auto options = horde::ParseCommandLine(argc, argv, error);
    if (!options) {
        // One line for the fault and one for the way on; the usage would push them off the screen.
        std::cerr << "horde: " << error << "\nhorde: see horde --help for the options\n";
        return 2;
    }
    if (options->help) {
        std::cout << horde::Usage();
        return 0;
    }
    if (options->version) {
        std::cout << horde::VersionLine() << "\n";
        return 0;
    }
    QuietSoundLibraries();
    if (options->checkAssets || !options->bakeNavMeshesDir.empty()) {
        // Without a folder: the content the game itself would play.
        std::string dir = options->assetsDir;
        if (dir.empty()) {
            for (const std::string& place : horde::GameApp::AssetPlaces())
                if (std::filesystem::is_directory(std::filesystem::path(place) / "Scenes")) {
                    dir = place;
                    break;
                }
            if (dir.empty()) dir = "assets";
        }
        if (!options->bakeNavMeshesDir.empty()) return horde::BakeNavMeshes(dir, options->bakeNavMeshesDir, std::cout);
        return horde::CheckAssets(dir, std::cout);
    }
#ifdef __EMSCRIPTEN__
    // In the browser Run hands the loop to the page and main's stack is abandoned: the game must
    // outlive it, so it lives on the heap for the page's lifetime.
    auto* app = new horde::GameApp(std::move(*options));
    return app->Run();
#else
    horde::GameApp app(std::move(*options));
    return app.Run();
#endif
}
