// Horde: steer the crowned leader of a zombie horde through a small town.
#include <iostream>

#include "app/CommandLine.h"
#include "app/ContentCheck.h"
#include "app/GameApp.h"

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
    if (options->checkAssets) return horde::CheckAssets(options->assetsDir.empty() ? "assets" : options->assetsDir, std::cout);
    horde::GameApp app(std::move(*options));
    return app.Run();
}
