// Horde: steer the crowned leader of a zombie horde through a small town.
#include <filesystem>
#include <iostream>

#include "app/CommandLine.h"
#include "app/ContentCheck.h"
#include "app/GameApp.h"
#include "app/NavMeshBake.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = horde::ParseCommandLine(argc, argv, error);
    if (!options) {
        std::cerr << "horde: " << error << "\n" << horde::Usage();
        return 2;
    }
    if (options->help) {
        std::cout << horde::Usage();
        return 0;
    }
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
