/*
 * Gives game classes their shared services, delayed calls and keyboard input. Each behaviour's
 * Awake fills the static registry from its scene until IsInit reports it complete. Quitting sets a
 * flag that OnDestroy reads to skip the clean-up hook. The keyboard is polled each frame until it
 * closes.
 */
#include "game/core/HLBehaviour.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/device/TouchScreenKeyboard.h"
#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(HLBehaviour)
void HLBehaviour::Reflect(TypeBuilder<HLBehaviour>& t) {
    t.Field("isQuitting", &HLBehaviour::isQuitting)
        .Static("GAME", &HLBehaviour::GAME)
        .Static("DATAMANAGER", &HLBehaviour::DATAMANAGER)
        .Static("RESOURCESMANAGER", &HLBehaviour::RESOURCESMANAGER)
        .Static("HLMANAGER", &HLBehaviour::HLMANAGER)
        .Static("PLAYER", &HLBehaviour::PLAYER)
        .Static("CAM", &HLBehaviour::CAM);
}

// HLMANAGER is not counted, so the registry can be complete without it and callers test
// hlManager() before using it.
bool HLBehaviour::IsInit() { return GAME && DATAMANAGER && RESOURCESMANAGER && PLAYER && CAM; }

ServiceRegistry& HLBehaviour::Registry() {
    // Built on first use, so the static slots in other files can register whatever order those
    // files are initialised in.
    static ServiceRegistry registry;
    return registry;
}

// Once the registry is complete a creation costs the copy of the root manager and five liveness tests.
void HLBehaviour::Awake() { Registry().Fill(*gameObject()->scene(), &IsInit); }

void HLBehaviour::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

void HLBehaviour::InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme) {
    ScheduleCall(delay, std::move(lambda), unscaleTIme ? Clock::Unscaled : Clock::Game);
}

// A screen 624 pixels wide gives 0.5, one 1248 wide gives 1.
float HLBehaviour::ScreenScaleW() { return static_cast<float>(Screen::width()) / 1248.0f; }
float HLBehaviour::ScreenScaleH() { return static_cast<float>(Screen::height()) / 2688.0f; }

void HLBehaviour::OpenKeyboard(std::function<void(const std::string&)> action, const std::string& text, int keyboardType,
                               bool autocorrection, bool multiline, bool secure, bool alert,
                               const std::string& textPlaceholder, int characterLimit) {
    _keyboardAction = std::move(action);
    _keyboard = TouchScreenKeyboard::Open(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder,
                                          characterLimit);
    // With no keyboard there is nothing to poll, and the action is not called.
    if (!_keyboard) return;
    ScheduleEachFrame([this] {
        // Returning true keeps the poll running for another frame; false ends it.
        if (_keyboard->visible()) return true;
        // Only a confirmed entry reaches the action. A keyboard closed with any other status ends
        // the poll without a call.
        if (_keyboard->status() == TouchScreenKeyboard::Status::Done && _keyboardAction) _keyboardAction(_keyboard->text());
        return false;
    });
}

// Empties the service references but leaves the slots in Registry(), so a later Awake can fill
// them again.
void HLBehaviour::ClearRegistry() {
    GAME = nullptr;
    DATAMANAGER = nullptr;
    RESOURCESMANAGER = nullptr;
    HLMANAGER = nullptr;
    PLAYER = nullptr;
    CAM = nullptr;
}

}  // namespace Hollin
