#include "app/GameApp.h"
#include "app/Touchables.h"
#include "app/Window.h"

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>

#include "game/core/Game.h"
#include "game/core/GameSystems.h"
#include "game/level/Map.h"
#include "game/core/HLBehaviour.h"
#include "gameutils/AnalyticsManager.h"
#include "gameutils/BaseManager.h"
#include "gameutils/HLManager.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneDump.h"
#include "platform/assets/SceneLoader.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/Engine.h"
#include "platform/storage/DataDirectory.h"
#include "platform/storage/PlayerPrefs.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenSystem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Joystick.h"

namespace fs = std::filesystem;
using namespace platform;

namespace horde {

namespace {
// The signal (SIGTERM, SIGINT) that asked the game to stop; the frame loops end at the next frame.
volatile std::sig_atomic_t stopRequested = 0;
// The window of this run, when there is one (owned by Run).
Window* window = nullptr;
void OnSignal(int signal) { stopRequested = signal; }
// The first signal stops the game cleanly; the handler then reverts, so a second one ends it at once.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// Failures while a script runs: the message names the step.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
}  // namespace

GameApp::GameApp(Options options) : options_(std::move(options)) {}

GameApp::~GameApp() {
    engine_.reset();
    Resources::Clear();
    PlayerPrefs::Use(nullptr);
}

std::string GameApp::FindAssets() const {
    if (!options_.assetsDir.empty()) return options_.assetsDir;
    if (fs::is_directory("assets/Scenes")) return "assets";
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path candidate = exe.parent_path() / ".." / ".." / "assets";
        if (fs::is_directory(candidate / "Scenes")) return fs::weakly_canonical(candidate).string();
    }
    return "assets";
}

bool GameApp::Boot() {
    if (!options_.logFile.empty() && !Log::OpenFile(options_.logFile)) return false;

    unsigned seed = options_.seed ? *options_.seed
                                  : static_cast<unsigned>(std::chrono::system_clock::now().time_since_epoch().count());
    Random::Seed(seed);
    Log::Info("seed " + std::to_string(seed));

    std::string dataDir = options_.dataDir.empty() ? DefaultDataDirectory() : options_.dataDir;
    if (dataDir.empty()) {
        Log::Error("no data directory: give one with --data-dir");
        return false;
    }
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    std::string error;
    store_ = KeyValueStore::Open((fs::path(dataDir) / "prefs.db").string(), &error);
    if (!store_) {
        Log::Error("cannot open the store in " + dataDir + ": " + error);
        return false;
    }
    PlayerPrefs::Use(store_.get());
    Hollin::Map::navCacheDir = (fs::path(dataDir) / "navcache").string();
    Hollin::GameUtils::AnalyticsManager::recordFile = (fs::path(dataDir) / "analytics.jsonl").string();

    Resources::SetRoot(FindAssets());
    Hollin::HLBehaviour::ClearRegistry();
    Hollin::GameUtils::BaseManager::ClearRegistry();
    Hollin::GameUtils::HLManager::instance = nullptr;
    engine_ = std::make_unique<Engine>();
    Hollin::InstallGameSystems(*engine_);
    SceneLoader::Load("Scenes/Game");
    return true;
}

void GameApp::Frame() {
    if (stickHeld_)
        if (Joystick* stick = FindActiveJoystick()) stick->SetDirection(stickX_, stickY_);
    if (autoplay_) autoplay_->BeforeFrame();
    auto start = std::chrono::steady_clock::now();
    engine_->Frame(Time::fixedDeltaTime);
    // A scripted run with a window shows each fixed frame (and takes input, so it can be closed).
    if (window) {
        window->SetUpdateMilliseconds(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!window->PollEvents()) quit_ = true;
        window->Present(*engine_);
    }
}

void GameApp::Dump(const std::string& label) {
    Json line = Json::object();
    line["label"] = label;
    line["frame"] = Time::frameCount;
    line["time"] = Time::time;
    line["unscaledTime"] = Time::unscaledTime;
    line["timeScale"] = Time::timeScale;
    auto* game = Hollin::HLBehaviour::GAME.get();
    line["state"] = EnumNames<Hollin::Game::States>::names[static_cast<int>(game ? game->state() : Hollin::Game::States::None)];
    line["objects"] = SceneDump::Objects(engine_->scene());
    line["statics"] = SceneDump::Statics();
    Json prefs = Json::object();
    for (const auto& e : store_->All()) {
        switch (e.type) {
            case KeyValueStore::Type::Int: prefs[e.key] = e.i; break;
            case KeyValueStore::Type::Float: prefs[e.key] = e.f; break;
            case KeyValueStore::Type::String: prefs[e.key] = e.s; break;
        }
    }
    line["prefs"] = std::move(prefs);
    *dump_ << line.dump() << '\n';
    dump_->flush();
}

void GameApp::RunScript(const std::vector<ScriptStep>& steps) {
    for (const ScriptStep& step : steps) {
        if (quit_ || stopRequested) return;
        switch (step.kind) {
            case ScriptStep::Kind::Frames:
                for (long i = 0; i < step.frames && !stopRequested; ++i) Frame();
                break;
            case ScriptStep::Kind::Dump:
                Dump(step.text);
                break;
            case ScriptStep::Kind::Quit:
                quit_ = true;
                break;
            case ScriptStep::Kind::Tap: {
                Button* target = FindTappableButton(step.text);
                if (!target) throw ScriptError("script step " + step.place + ": no active, interactable button named \"" + step.text + "\"");
                target->Click();
                break;
            }
            case ScriptStep::Kind::Screenshot: {
                if (!window) throw ScriptError("script step " + step.place + ": no window to take a screenshot of (running headless)");
                std::string error;
                if (!window->Screenshot(*engine_, step.text, error)) throw ScriptError("script step " + step.place + ": " + error);
                break;
            }
            case ScriptStep::Kind::Stick:
                if (!FindActiveJoystick()) throw ScriptError("script step " + step.place + ": no active joystick to hold");
                stickHeld_ = true;
                stickX_ = step.x;
                stickY_ = step.y;
                break;
            case ScriptStep::Kind::Release:
                stickHeld_ = false;
                if (Joystick* stick = FindActiveJoystick()) stick->Release();
                break;
        }
    }
}

int GameApp::Run() {
    stopRequested = 0;
    CatchStopSignals();
    try {
        std::vector<ScriptStep> steps;
        if (!options_.scriptFile.empty()) steps = LoadScript(options_.scriptFile);
        if (!options_.dumpFile.empty()) {
            dumpFile_.open(options_.dumpFile, std::ios::trunc);
            if (!dumpFile_) {
                Log::Error("cannot write the dump file " + options_.dumpFile);
                return 1;
            }
            dump_ = &dumpFile_;
        } else {
            dump_ = &std::cout;
        }
        // A window by default where a display exists; a script runs headless unless --window asks.
        std::unique_ptr<Window> ownWindow;
        if (!options_.headless && (options_.window || options_.scriptFile.empty())) {
            std::string error;
            ownWindow = Window::Open(error);
            if (!ownWindow && options_.window) {
                Log::Error("--window: " + error);
                return 1;
            }
            if (!ownWindow) Log::Info(error + ": running headless");
        }
        window = ownWindow.get();
        struct Unset {
            ~Unset() { window = nullptr; }
        } unset;
        if (!Boot()) return 1;
        if (options_.autoplay) autoplay_ = std::make_unique<Autoplay>(static_cast<int>(options_.levels));
        if (!options_.scriptFile.empty()) {
            RunScript(steps);
        } else if (window) {
            // At the display's rate: each frame advances by the real time it took (the engine steps
            // physics in fixed 0.02 s slices and caps a long frame).
            long frames = options_.frames.value_or(-1);
            auto last = std::chrono::steady_clock::now();
            for (long i = 0; (frames < 0 || i < frames) && !stopRequested && !quit_ && window->PollEvents(); ++i) {
                if (autoplay_) {
                    autoplay_->BeforeFrame();
                    if (autoplay_->done()) break;
                }
                auto now = std::chrono::steady_clock::now();
                float real = i == 0 ? Time::fixedDeltaTime : std::chrono::duration<float>(now - last).count();
                last = now;
                engine_->Frame(real);
                window->SetUpdateMilliseconds(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count());
                window->Present(*engine_);
            }
        } else {
            long frames = options_.frames.value_or(-1);
            for (long i = 0; (frames < 0 || i < frames) && !stopRequested && !quit_; ++i) {
                Frame();
                if (autoplay_ && autoplay_->done()) break;
            }
        }
        engine_->Shutdown();
        if (store_) store_->Save();
        if (stopRequested) {
            const int signal = stopRequested;
            Log::Info(std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + "; progress saved");
            return 128 + signal;
        }
        return 0;
    } catch (const AssetError& e) {
        Log::Error(e.what());
        return 1;
    } catch (const ScriptError& e) {
        Log::Error(e.what());
        return 1;
    } catch (const std::exception& e) {
        // A fault of the game itself: said plainly, with the store already durable, instead of an abort.
        Log::Error(std::string("the game stopped on an internal error: ") + e.what());
        return 3;
    }
}

}  // namespace horde
