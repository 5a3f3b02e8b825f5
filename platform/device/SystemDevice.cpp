/*
 * Answers what the program asks about its machine (memory, graphics level, network, language,
 * version) and carries out two outward actions, opening a web address and playing a haptic pulse.
 * Where the browser and a POSIX system differ, the choice is made at compile time. Both actions
 * depend on interactive_: without it they only log. The graphics figures are not measured here but
 * kept as ReportGraphics receives them, and zero stands for unknown there and in the memory size.
 */
#include "platform/device/SystemDevice.h"

#include <SDL.h>
#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/core/Log.h"

#ifndef HORDE_APP_VERSION
#define HORDE_APP_VERSION "0.0.0"
#endif

#ifndef __EMSCRIPTEN__
// POSIX leaves this declaration to the program. OpenURL passes it on so that the opener inherits
// the session's environment.
extern char** environ;
#endif

namespace platform {

namespace {

struct HapticPulse {
    float strength;   // 0..1
    Uint32 duration;  // milliseconds
};

// With no default label, a compiler's switch warning can point out a kind without a pulse. A value
// that matches no case gets the middling pulse at the end.
HapticPulse PulseOf(HapticKind kind) {
    switch (kind) {
        case HapticKind::Selection: return {0.25f, 15};
        case HapticKind::Success: return {0.5f, 60};
        case HapticKind::Warning: return {0.6f, 80};
        case HapticKind::Failure: return {0.8f, 120};
        case HapticKind::LightImpact: return {0.3f, 20};
        case HapticKind::MediumImpact: return {0.55f, 35};
        case HapticKind::HeavyImpact: return {0.9f, 50};
        case HapticKind::RigidImpact: return {1.0f, 15};
        case HapticKind::SoftImpact: return {0.4f, 60};
    }
    return {0.5f, 30};
}

}  // namespace

// The first rumble-capable haptic device, else the first game controller that rumbles; opened on the
// first haptic asked for.
struct SystemDevice::Haptics {
    // Set before the first attempt, so a machine without a device is probed once and not at every
    // haptic.
    bool tried = false;
    // SDL counts subsystem starts, so the destructor may quit only what Open really started.
    bool sdlStarted = false;
    // At most one of haptic and controller is set: Open looks at controllers only when no haptic
    // device was kept.
    SDL_Haptic* haptic = nullptr;
    SDL_GameController* controller = nullptr;
    std::string name;

    void Open() {
        tried = true;
        if (SDL_InitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER) != 0) {
            Log::Debug(std::string("[Haptics] no haptic subsystem: ") + SDL_GetError());
            return;
        }
        sdlStarted = true;
        for (int i = 0; i < SDL_NumHaptics() && !haptic; ++i) {
            SDL_Haptic* h = SDL_HapticOpen(i);
            if (!h) continue;
            // SDL plays a rumble only on a device whose rumble was initialised, so one that fails
            // either step is closed and the search goes on.
            if (SDL_HapticRumbleSupported(h) == SDL_TRUE && SDL_HapticRumbleInit(h) == 0) {
                haptic = h;
                name = SDL_HapticName(i) ? SDL_HapticName(i) : "haptic device";
            } else {
                SDL_HapticClose(h);
            }
        }
        for (int i = 0; i < SDL_NumJoysticks() && !haptic && !controller; ++i) {
            if (!SDL_IsGameController(i)) continue;
            SDL_GameController* c = SDL_GameControllerOpen(i);
            if (!c) continue;
            // A rumble of zero strength moves nothing, but its result tells whether the controller
            // can rumble at all.
            if (SDL_GameControllerRumble(c, 0, 0, 0) == 0) {
                controller = c;
                name = SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "game controller";
            } else {
                SDL_GameControllerClose(c);
            }
        }
        if (haptic || controller) Log::Info("[Haptics] using " + name);
    }

    // True when the device accepted the pulse. In the browser only the duration counts, and Open
    // is never reached.
    bool Play(HapticKind kind) {
        HapticPulse p = PulseOf(kind);
#ifdef __EMSCRIPTEN__
        // A phone's browser vibrates through the page (where the browser allows it).
        return EM_ASM_INT({ return navigator.vibrate ? (navigator.vibrate($0) ? 1 : 0) : 0; }, p.duration) != 0;
#endif
        if (!tried) Open();
        if (haptic) return SDL_HapticRumblePlay(haptic, p.strength, p.duration) == 0;
        if (controller) {
            // Scales 0..1 to the 16-bit motor range: 0.25 gives 16383, 1.0 gives 65535. Both
            // motors get the same value.
            auto s = static_cast<Uint16>(p.strength * 0xFFFF);
            return SDL_GameControllerRumble(controller, s, s, p.duration) == 0;
        }
        return false;
    }

    // The handles are closed before the subsystem they belong to is quit.
    ~Haptics() {
        if (haptic) SDL_HapticClose(haptic);
        if (controller) SDL_GameControllerClose(controller);
        if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER);
    }
};

// Constructor and destructor are defined here because the owning pointer needs the complete
// Haptics type.
SystemDevice::SystemDevice() : haptics_(std::make_unique<Haptics>()) {}
SystemDevice::~SystemDevice() = default;

SystemDevice& SystemDevice::Instance() {
    static SystemDevice device;
    return device;
}

int SystemDevice::systemMemorySize() const {
#ifdef __EMSCRIPTEN__
    // The browser tells the device's memory in gigabytes (rounded), where it tells it at all.
    return EM_ASM_INT({ return navigator.deviceMemory ? Math.round(navigator.deviceMemory * 1024) : 0; });
#endif
    long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    // The product is taken in 64 bits, since a 32-bit long would overflow: 2097152 pages of 4096
    // bytes give 8192 megabytes.
    return static_cast<int>(static_cast<long long>(pages) * pageSize / (1024 * 1024));
}

void SystemDevice::ReportGraphics(int memoryMegabytes, int shaderLevel) {
    graphicsMemory_ = memoryMegabytes > 0 ? memoryMegabytes : 0;
    shaderLevel_ = shaderLevel > 0 ? shaderLevel : 0;
}

int SystemDevice::ShaderLevelOfGL(int major, int minor) {
    if (major > 4 || (major == 4 && minor >= 3)) return 50;  // compute shaders: shader model 5
    if (major == 4 && minor >= 1) return 46;                 // tessellation
    if (major == 4) return 40;
    if (major == 3) return 35;
    if (major == 2) return 30;
    return 0;
}

bool SystemDevice::isNetworkReachable() const {
#ifdef __EMSCRIPTEN__
    // The browser's own report of whether the device is on a network.
    return EM_ASM_INT({ return navigator.onLine ? 1 : 0; }) != 0;
#else
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool reachable = false;
    for (ifaddrs* a = list; a && !reachable; a = a->ifa_next) {
        // An interface can be listed without an address, so the null test must come before the
        // family is read.
        if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING))
            continue;
        if (a->ifa_addr->sa_family == AF_INET) {
            reachable = true;
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            // A link-local address alone (fe80::/10) reaches no network beyond the cable.
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            // A link-local address leaves this false, and the loop moves on to the next entry.
            reachable = !IN6_IS_ADDR_LINKLOCAL(&in6->sin6_addr);
        }
    }
    freeifaddrs(list);
    return reachable;
#endif
}

std::string SystemDevice::applicationVersion() const { return HORDE_APP_VERSION; }

// "de_DE.UTF-8" gives "DE"; "C.UTF-8" and "fil_PH" give an empty string.
std::string SystemDevice::LanguageOfLocale(const std::string& locale) {
    if (locale.size() < 2 || locale == "C" || locale.rfind("C.", 0) == 0 || locale == "POSIX") return {};
    if (!std::isalpha(static_cast<unsigned char>(locale[0])) || !std::isalpha(static_cast<unsigned char>(locale[1]))) return {};
    if (locale.size() > 2 && std::isalpha(static_cast<unsigned char>(locale[2]))) return {};  // not a two-letter code
    std::string code = locale.substr(0, 2);
    for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return code;
}

std::string SystemDevice::systemLanguage() const {
    // The first variable that is set and not empty decides, even when it names no language:
    // LC_ALL=C with LANG=fr_FR gives an empty string.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return LanguageOfLocale(v);
    }
    return {};
}

bool SystemDevice::IsOpenableURL(const std::string& url) {
    if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return false;
    // Read as unsigned, bytes above 0x7F pass; as signed characters they would be negative and
    // count as control characters.
    for (unsigned char c : url)
        if (c <= ' ' || c == 0x7F) return false;
    return true;
}

void SystemDevice::OpenURL(const std::string& url) {
    if (!IsOpenableURL(url)) {
        Log::Warning("[Device] not opening \"" + url + "\": only http and https addresses are opened");
        return;
    }
    if (!interactive_) {
        Log::Info("[Device] open " + url + " (no browser in a run without a window)");
        return;
    }
#ifdef __EMSCRIPTEN__
    // A new tab, with no way back into the game's page.
    EM_ASM({ window.open(UTF8ToString($0), '_blank', 'noopener'); }, url.c_str());
    Log::Info("[Device] open " + url);
#else
    // The address goes to the opener as one argument, never through a shell.
    std::string program = "xdg-open";
    // The list must end in null.
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("[Device] cannot open " + url + ": no xdg-open");
        return;
    }
    Log::Info("[Device] open " + url);
    // The opener may run as long as the browser: it is never waited for here, only reaped once done.
    openers_.push_back(pid);
    // waitpid returns 0 while the opener still runs, so it stays listed. A finished one is
    // collected here or at a later OpenURL.
    std::erase_if(openers_, [](pid_t p) { return waitpid(p, nullptr, WNOHANG) != 0; });
#endif
}

void SystemDevice::PlayHaptic(HapticKind kind) {
    // Without interactive_ the test stops early, so no haptic device is ever opened.
    if (interactive_ && haptics_->Play(kind)) return;
    Log::Debug(std::string("[Haptics] ") + HapticKindName(kind) + " (no haptic device)");
}

}  // namespace platform
