// Horde: steer the crowned leader of a zombie horde through a small town.
#include <filesystem>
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
    if (options->checkAssets) {
        // Without a folder: assets/ here, else the one of the checkout the program was built in.
        std::string dir = options->assetsDir;
        if (dir.empty()) {
            std::error_code ec;
            auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
            auto beside = exe.parent_path() / ".." / ".." / "assets";
            dir = std::filesystem::is_directory("assets") || ec || !std::filesystem::is_directory(beside)
                      ? "assets"
                      : beside.lexically_normal().string();
        }
        return horde::CheckAssets(dir, std::cout);
    }
    horde::GameApp app(std::move(*options));
    return app.Run();
}
