#pragma once
#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/Autoplay.h"
#include "app/CommandLine.h"
#include "app/Script.h"

namespace platform {
class Engine;
class KeyValueStore;
}  // namespace platform

namespace horde {

// Boots the engine and the game scene, drives frames (headless: fixed 0.02 s frames as fast as it can),
// runs a script or a number of frames, and shuts down cleanly. Run returns the process exit code.
class GameApp {
public:
    explicit GameApp(Options options);
    ~GameApp();
    int Run();

private:
    bool Boot();
    void Frame();
    void RunScript(const std::vector<ScriptStep>& steps);
    void Press(const ScriptStep& step);
    void Dump(const std::string& label);
    // Closes what the run wrote (--audio-wav, --dump, --log): the first that could not be written
    // whole, named with the reason, or empty.
    std::string FinishOutputs();
    // One frame of a windowed run at the display's rate; false once the run is over.
    bool WindowFrame();
    // Writes FILE.json beside the screenshot FILE.png: the window size and every widget's rectangle.
    void WriteLayout(const std::string& screenshot, const std::string& place);
    // The content folder: --assets, else the first of AssetPlaces that holds the scene; empty with
    // `error` naming every place looked at when none does.
    std::string FindAssets(std::string& error) const;

public:
    // Where the game looks for its content, in order: ./assets, assets beside the program, the
    // installed data folder (../share/horde/assets from the program), the checkout around build/bin,
    // then the install prefix and the source tree the program was configured with.
    static std::vector<std::string> AssetPlaces();
    // Where the navigation meshes baked with the content may be (those of the places that exist):
    // bin/navmeshes beside the program (the build puts them there), the installed data folder, and
    // the browser build's packaged /navmeshes.
    static std::vector<std::string> NavMeshPlaces();

private:

    Options options_;
    std::unique_ptr<platform::KeyValueStore> store_;
    std::unique_ptr<platform::Engine> engine_;
    std::ofstream dumpFile_;
    std::ostream* dump_ = nullptr;
    bool quit_ = false;
    // A stick held by the script: reported to the joystick on every frame until released.
    bool stickHeld_ = false;
    float stickX_ = 0, stickY_ = 0;
    std::unique_ptr<Autoplay> autoplay_;
    // A headless run that sounds on a device keeps its fixed frames to real time, so what is heard
    // happens when it happens.
    bool paceToRealTime_ = false;
    std::chrono::steady_clock::time_point nextFrame_;
    // Windowed runs: frames shown so far and when the last one started.
    long windowFrames_ = 0;
    std::chrono::steady_clock::time_point lastWindowFrame_{};
};

}  // namespace horde
