#include "app/GameApp.h"
#include "app/Touchables.h"
#include "app/Window.h"

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include "game/level/Player.h"
#include "game/core/DataManager.h"
#include "platform/render/Screen.h"
#include "platform/scene/Transform.h"
#endif

#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <thread>

#include "game/core/Game.h"
#include "game/core/GameSystems.h"
#include "game/core/GlobalState.h"
#include "game/level/Map.h"
#include "game/core/HLBehaviour.h"
#include "gameutils/ABTestingManager.h"
#include "gameutils/AnalyticsManager.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/assets/Resources.h"
#include "platform/assets/SceneDump.h"
#include "platform/assets/SceneLoader.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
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

std::vector<std::string> GameApp::AssetPlaces() {
    std::vector<std::string> places;
    places.push_back("assets");  // the working directory, as in a checkout
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path dir = exe.parent_path();
        places.push_back((dir / "assets").string());                         // beside the program
        places.push_back((dir / ".." / "share" / "horde" / "assets").string());  // the installed data folder
        places.push_back((dir / ".." / ".." / "assets").string());             // build/bin inside the checkout
    }
#ifdef HORDE_INSTALLED_ASSETS
    places.push_back(HORDE_INSTALLED_ASSETS);  // the data folder of the configured install prefix
#endif
#ifdef HORDE_SOURCE_ASSETS
    places.push_back(HORDE_SOURCE_ASSETS);  // the checkout this program was built from, wherever the build is
#endif
    return places;
}

std::vector<std::string> GameApp::NavMeshPlaces() {
    std::vector<std::string> candidates;
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        candidates.push_back((exe.parent_path() / "navmeshes").string());
        candidates.push_back((exe.parent_path() / ".." / "share" / "horde" / "navmeshes").string());
    }
#ifdef HORDE_INSTALLED_NAVMESHES
    candidates.push_back(HORDE_INSTALLED_NAVMESHES);
#endif
#ifdef __EMSCRIPTEN__
    candidates.push_back("/navmeshes");
#endif
    std::vector<std::string> places;
    for (const std::string& c : candidates)
        if (fs::is_directory(c, ec)) places.push_back(c);
    return places;
}

std::string GameApp::FindAssets(std::string& error) const {
    auto holdsContent = [](const fs::path& dir) {
        std::error_code ec;
        return fs::is_regular_file(dir / "Scenes" / "Game.json", ec);
    };
    if (!options_.assetsDir.empty()) {
        if (holdsContent(options_.assetsDir)) return options_.assetsDir;
        error = "--assets " + options_.assetsDir + ": no game content there (no Scenes/Game.json)";
        return {};
    }
    std::string looked;
    for (const std::string& place : AssetPlaces()) {
        if (holdsContent(place)) {
            std::error_code ec;
            fs::path canonical = fs::weakly_canonical(place, ec);
            return ec ? place : canonical.string();
        }
        looked += "\n  " + place;
    }
    error = "no game content (a folder with Scenes/Game.json) found; looked in:" + looked + "\ngive one with --assets DIR";
    return {};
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
    Hollin::ResetGlobalState();
    Hollin::Map::navCacheDir = (fs::path(dataDir) / "navcache").string();
    Hollin::Map::navShippedDirs = NavMeshPlaces();
    Hollin::GameUtils::AnalyticsManager::recordFile = (fs::path(dataDir) / "analytics.jsonl").string();

    std::string assets = FindAssets(error);
    if (assets.empty()) {
        Log::Error(error);
        return false;
    }
    Log::Info("content from " + assets);
    Resources::SetRoot(assets);
    Hollin::GameUtils::ABTestingManager::forcedSample = options_.abSample;
    engine_ = std::make_unique<Engine>();
    // Sound: into a file when asked, on the device with a window or when asked, silent otherwise.
    if (!options_.audioWav.empty())
        InstallAudio(*engine_, AudioOutput::Loopback(options_.audioWav));
    else if (window || options_.audio) {
        bool sounding = !InstallAudio(*engine_, AudioOutput::Device()).silent();
        paceToRealTime_ = !window && sounding;
    }
    Hollin::InstallGameSystems(*engine_);
    SceneLoader::Load("Scenes/Game");
    return true;
}

void GameApp::Frame() {
    if (stickHeld_)
        if (Joystick* stick = FindActiveJoystick()) stick->SetDirection(stickX_, stickY_);
    if (autoplay_) autoplay_->BeforeFrame();
    auto start = std::chrono::steady_clock::now();
    if (paceToRealTime_) {
        if (nextFrame_ > start) std::this_thread::sleep_until(nextFrame_);
        nextFrame_ = std::max(start, nextFrame_) + std::chrono::microseconds(static_cast<long>(Time::fixedDeltaTime * 1e6));
    }
    engine_->Frame(Time::fixedDeltaTime);
    // A scripted run with a window shows each fixed frame (and takes input, so it can be closed).
    if (window) {
        window->SetUpdateMilliseconds(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (!window->PollEvents()) quit_ = true;
        window->Present(*engine_);
    }
}

bool GameApp::WindowFrame() {
    long frames = options_.frames.value_or(-1);
    if ((frames >= 0 && windowFrames_ >= frames) || stopRequested || quit_ || !window->PollEvents()) return false;
    auto now = std::chrono::steady_clock::now();
#ifdef __EMSCRIPTEN__
    if (autoplay_) {
        // The bot in the browser plays fixed 0.02 s frames as fast as the page allows (a dozen
        // milliseconds of them per animation frame), so a level takes seconds, not minutes.
        do {
            autoplay_->BeforeFrame();
            if (autoplay_->done()) return false;
            engine_->Frame(Time::fixedDeltaTime);
        } while (std::chrono::steady_clock::now() - now < std::chrono::milliseconds(12));
        window->SetUpdateMilliseconds(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count());
        window->Present(*engine_);
        ++windowFrames_;
        return true;
    }
#endif
    // At the display's rate: each frame advances by the real time it took (the engine steps physics
    // in fixed 0.02 s slices and caps a long frame).
    if (autoplay_) {
        autoplay_->BeforeFrame();
        if (autoplay_->done()) return false;
    }
    float real = windowFrames_ == 0 ? Time::fixedDeltaTime : std::chrono::duration<float>(now - lastWindowFrame_).count();
    lastWindowFrame_ = now;
    engine_->Frame(real);
    window->SetUpdateMilliseconds(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - now).count());
    window->Present(*engine_);
    ++windowFrames_;
    return true;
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

void GameApp::WriteLayout(const std::string& screenshot, const std::string& place) {
    // Beside the picture: what the interface drew where, for checks that read rectangles, not pixels.
    std::string file = screenshot;
    if (file.size() > 4 && file.compare(file.size() - 4, 4, ".png") == 0) file.resize(file.size() - 4);
    file += ".json";
    Json doc = Json::object();
    doc["width"] = window->width();
    doc["height"] = window->height();
    doc["state"] = EnumNames<Hollin::Game::States>::names[static_cast<int>(
        Hollin::HLBehaviour::GAME ? Hollin::HLBehaviour::GAME->state() : Hollin::Game::States::None)];
    Json widgets = Json::array();
    for (const auto& w : window->WidgetRects()) {
        Json o = Json::object();
        o["path"] = w.path;
        o["kind"] = w.kind;
        if (!w.text.empty()) o["text"] = w.text;
        if (w.kind == "button") o["interactable"] = w.interactable;
        o["rect"] = {w.x, w.y, w.w, w.h};
        widgets.push_back(std::move(o));
    }
    doc["widgets"] = std::move(widgets);
    std::ofstream out(file, std::ios::trunc);
    out << doc.dump(1) << '\n';
    if (!out) throw ScriptError("script step " + place + ": cannot write " + file);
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
                WriteLayout(step.text, step.place);
                break;
            }
            case ScriptStep::Kind::State: {
                auto* game = Hollin::HLBehaviour::GAME.get();
                if (!game) throw ScriptError("script step " + step.place + ": the scene has no Game");
                using S = Hollin::Game::States;
                if (step.text == "Win") game->Win();
                else game->SetState(step.text == "Lose" ? S::Lose : step.text == "Home" ? S::Home : S::Playing);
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
            ownWindow = Window::Open(error, options_.width, options_.height);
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
#ifdef __EMSCRIPTEN__
            // The browser owns the loop: it calls back once per animation frame, and this call does
            // not return (the page keeps the program alive).
            emscripten_set_main_loop_arg(
                [](void* self) {
                    auto* app = static_cast<GameApp*>(self);
                    try {
                        if (app->WindowFrame()) return;
                    } catch (const std::exception& e) {
                        Log::Error(e.what());
                    }
                    emscripten_cancel_main_loop();
                    app->engine_->Shutdown();
                    Log::Info("the game has ended");
                },
                this, 0, true);
#else
            while (WindowFrame()) {
            }
#endif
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

#ifdef __EMSCRIPTEN__
// What the page (and its browser test) may ask of the running game. Positions are in the canvas's
// CSS pixels, the units a touch on the page uses.
namespace {
float webAnswer[4];
float CssScale() {
    double cw = 0, ch = 0;
    emscripten_get_element_css_size("#canvas", &cw, &ch);
    int width = platform::Screen::width();
    return width > 0 && cw > 0 ? static_cast<float>(cw / width) : 1.0f;
}
}  // namespace

extern "C" {
// The last drawn rectangle of the button with that object name (x, y, w, h), or null.
EMSCRIPTEN_KEEPALIVE const float* horde_button_rect(const char* name) {
    if (!horde::window || !name) return nullptr;
    float x, y, w, h;
    if (!horde::window->ButtonRect(name, x, y, w, h)) return nullptr;
    float s = CssScale();
    webAnswer[0] = x * s, webAnswer[1] = y * s, webAnswer[2] = w * s, webAnswer[3] = h * s;
    return webAnswer;
}
// The leader's world position (x, y, z), or null between levels.
EMSCRIPTEN_KEEPALIVE const float* horde_leader_position() {
    auto* player = Hollin::HLBehaviour::PLAYER.get();
    platform::Transform* t = player ? player->GetLeaderTransform() : nullptr;
    if (!t) return nullptr;
    platform::Vector3 p = t->position();
    webAnswer[0] = p.x, webAnswer[1] = p.y, webAnswer[2] = p.z;
    return webAnswer;
}
// The stored level number (what the next home screen plays).
EMSCRIPTEN_KEEPALIVE int horde_stored_level() {
    auto* data = Hollin::HLBehaviour::DATAMANAGER.get();
    return data ? data->GetLevel() : 0;
}
// The game's state: 0 none, 1 home, 2 playing, 3 lose, 4 win.
EMSCRIPTEN_KEEPALIVE int horde_state() {
    auto* game = Hollin::HLBehaviour::GAME.get();
    return game ? static_cast<int>(game->state()) : 0;
}
}
#endif
