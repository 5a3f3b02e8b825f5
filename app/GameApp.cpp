#include "app/GameApp.h"
#include "app/BackButton.h"
#include "app/Touchables.h"
#include "app/Window.h"

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#include <emscripten/html5.h>

#include "game/level/Player.h"
#include "game/core/DataManager.h"
#include "game/core/ResourcesManager.h"
#include "platform/render/Screen.h"
#include "platform/scene/Transform.h"
#endif

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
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
#include "platform/ui/OffscreenTarget.h"

namespace fs = std::filesystem;
using namespace platform;

namespace horde {

#ifdef __EMSCRIPTEN__
// The browser's side of a frame (defined with the page's calls at the end of this file).
void CountWebStep(std::chrono::steady_clock::duration took);
void TellPageTheState();
#endif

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
// A step that fails while the script runs, named by the script file and the step's place in it.
ScriptError StepError(const std::string& script, const std::string& place, const std::string& problem) {
    return ScriptError(script + ": script step " + place + ": " + problem);
}
// A file the run writes (--dump, --log, --audio-wav) that cannot be written.
struct OutputError : std::runtime_error {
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
    if (!options_.audioWav.empty()) {
        // Asked for a sound file: one that cannot be made (a missing folder...) stops the run, said
        // by the audio system, instead of a silent run that leaves no file.
        if (InstallAudio(*engine_, AudioOutput::Loopback(options_.audioWav)).kind() != AudioOutput::Kind::Loopback) return false;
    }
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
    struct TellPage {
        ~TellPage() { TellPageTheState(); }
    } tell;
    if (autoplay_) {
        // The bot in the browser plays fixed 0.02 s frames as fast as the page allows (a dozen
        // milliseconds of them per animation frame), so a level takes seconds, not minutes.
        do {
            autoplay_->BeforeFrame();
            if (autoplay_->done()) return false;
            auto start = std::chrono::steady_clock::now();
            engine_->Frame(Time::fixedDeltaTime);
            CountWebStep(std::chrono::steady_clock::now() - start);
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
    if (!*dump_)
        throw OutputError("cannot write the dump " + (options_.dumpFile.empty() ? std::string("to the standard output")
                                                                                 : "file " + options_.dumpFile) +
                          ": " + std::strerror(errno));
}

std::string GameApp::FinishOutputs() {
    std::string problem;
    if (!options_.audioWav.empty())
        if (AudioSystem* audio = AudioSystem::Find(); audio && audio->kind() == AudioOutput::Kind::Loopback)
            if (std::string error = audio->FinishOutput(); !error.empty()) problem = "cannot write the sound file " + error;
    if (dumpFile_.is_open()) {
        dumpFile_.close();
        if (!dumpFile_ && problem.empty()) problem = "cannot write the dump file " + options_.dumpFile + ": " + std::strerror(errno);
    }
    if (!options_.logFile.empty()) {
        Log::CloseFile();
        if (problem.empty()) problem = Log::FileError();
    }
    return problem;
}

// Every figure the off-screen markers may point at: whether it is pointed at now (enabled), where the
// camera sees it and the marker showing for it, so a check can tell a missing marker from one not due.
static Json MarkerTargets() {
    Json targets = Json::array();
    for (OffscreenTarget* t : OffscreenTarget::Enabled()) {
        Json o = Json::object();
        o["path"] = t->transform()->GetPath();
        Vector3 v;
        if (t->ViewportPoint(v)) o["viewport"] = {v.x, v.y, v.z};
        if (GameObject* m = t->marker()) o["marker"] = m->transform()->GetPath();
        targets.push_back(std::move(o));
    }
    return targets;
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
        if (w.worldSpace) o["worldSpace"] = true;
        o["rect"] = {w.x, w.y, w.w, w.h};
        widgets.push_back(std::move(o));
    }
    doc["widgets"] = std::move(widgets);
    doc["targets"] = MarkerTargets();
    std::ofstream out(file, std::ios::trunc);
    out << doc.dump(1) << '\n';
    if (!out) throw StepError(options_.scriptFile, place, "cannot write " + file);
}

// A finger down and up on the window where the last frame drew the button, or at the step's point:
// whatever is drawn on top there takes it, so a button off the window or under another widget
// cannot be pressed, unlike a tap by name.
void GameApp::Press(const ScriptStep& step) {
    if (!window) throw ScriptError("script step " + step.place + ": no window to press on (running headless)");
    float x = step.x, y = step.y;
    if (!step.text.empty()) {
        float w = 0, h = 0;
        if (!window->ButtonRect(step.text, x, y, w, h))
            throw ScriptError("script step " + step.place + ": no button named \"" + step.text + "\" on the screen");
        x += w / 2, y += h / 2;
    }
    if (x < 0 || y < 0 || x >= window->width() || y >= window->height()) {
        throw ScriptError("script step " + step.place + ": (" + std::to_string(x) + ", " + std::to_string(y) + ")" +
                          (step.text.empty() ? "" : ", the middle of \"" + step.text + "\",") + " lies outside the " +
                          std::to_string(window->width()) + "x" + std::to_string(window->height()) + " window");
    }
    window->InjectPointer(0, x, y);
    window->InjectPointer(2, x, y);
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
                if (!target) throw StepError(options_.scriptFile, step.place, "no active, interactable button named \"" + step.text + "\"");
                target->Click();
                break;
            }
            case ScriptStep::Kind::Press:
                Press(step);
                break;
            case ScriptStep::Kind::Screenshot: {
                if (!window) throw StepError(options_.scriptFile, step.place, "no window to take a screenshot of (running headless)");
                std::string error;
                if (!window->Screenshot(*engine_, step.text, error)) throw StepError(options_.scriptFile, step.place, error);
                WriteLayout(step.text, step.place);
                break;
            }
            case ScriptStep::Kind::State: {
                auto* game = Hollin::HLBehaviour::GAME.get();
                if (!game) throw StepError(options_.scriptFile, step.place, "the scene has no Game");
                using S = Hollin::Game::States;
                if (step.text == "Win") game->Win();
                else game->SetState(step.text == "Lose" ? S::Lose : step.text == "Home" ? S::Home : S::Playing);
                break;
            }
            case ScriptStep::Kind::Stick:
                if (!FindActiveJoystick()) throw StepError(options_.scriptFile, step.place, "no active joystick to hold");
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
        if (window) window->SetBackHandler(Back);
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
        const std::string unwritten = FinishOutputs();
        engine_->Shutdown();
        if (store_) store_->Save();
        if (!unwritten.empty()) {
            Log::Error(unwritten);
            return 1;
        }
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
    } catch (const OutputError& e) {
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
namespace {
// The game step's own time in the browser bot's fixed frames, since the page last asked.
double webStepMs = 0;
long webSteps = 0;
int webToldState = -1;
}  // namespace

namespace horde {
void CountWebStep(std::chrono::steady_clock::duration took) {
    webStepMs += std::chrono::duration<double, std::milli>(took).count();
    ++webSteps;
}

// The page keeps the screen awake while a level is played: it hears of every change of state.
void TellPageTheState() {
    auto* game = Hollin::HLBehaviour::GAME.get();
    int state = game ? static_cast<int>(game->state()) : 0;
    if (state == webToldState) return;
    webToldState = state;
    EM_ASM({ if (Module.hordeStateChanged) Module.hordeStateChanged($0); }, state);
}
}  // namespace horde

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
// Makes `level` the stored level: the next home screen (a reload, say) plays it.
EMSCRIPTEN_KEEPALIVE int horde_set_stored_level(int level) {
    auto* data = Hollin::HLBehaviour::DATAMANAGER.get();
    if (!data || level < Hollin::DataManager::DEFAULT_LEVEL) return 0;
    data->SetInt(Hollin::DataManager::LEVEL, level);
    return 1;
}
// How many maps the game ships (levels past them play a random one).
EMSCRIPTEN_KEEPALIVE int horde_map_count() {
    auto* resources = Hollin::HLBehaviour::RESOURCESMANAGER.get();
    return resources ? static_cast<int>(resources->mapCount()) : 0;
}
// The mean time of one game step (a 0.02 s frame of the bot) in milliseconds since the last call,
// and how many steps that mean covers; the count is written to the answer's second float.
EMSCRIPTEN_KEEPALIVE const float* horde_step_timing() {
    webAnswer[0] = webSteps ? static_cast<float>(webStepMs / webSteps) : 0.0f;
    webAnswer[1] = static_cast<float>(webSteps);
    webStepMs = 0, webSteps = 0;
    return webAnswer;
}
// Game time in seconds (it stands still while the page is hidden).
EMSCRIPTEN_KEEPALIVE float horde_game_time() { return Time::time; }
// The game's state: 0 none, 1 home, 2 playing, 3 lose, 4 win.
EMSCRIPTEN_KEEPALIVE int horde_state() {
    auto* game = Hollin::HLBehaviour::GAME.get();
    return game ? static_cast<int>(game->state()) : 0;
}
}
#endif
