#include "game/core/HLBehaviour.h"

#include "game/core/Game.h"
#include "game/level/Cam.h"
#include "game/level/Player.h"
#include "gameutils/DataManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/ResourcesManager.h"
#include "platform/render/Screen.h"
#include "platform/device/TouchScreenKeyboard.h"
#include "platform/scene/Engine.h"

namespace Hollin {

using namespace platform;

HL_DEFINE_TYPE(HLBehaviour)
void HLBehaviour::Reflect(TypeBuilder<HLBehaviour>& t) {
    t.Field("isQuitting", &HLBehaviour::isQuitting)
        .Static("GAME", &HLBehaviour::GAME)
        .Static("DATAMANAGER", &HLBehaviour::DATAMANAGER)
        .Static("RESOURCESMANAGER", &HLBehaviour::RESOURCESMANAGER)
        .Static("HLMANAGER", &HLBehaviour::HLMANAGER)
        .Static("PLAYER", &HLBehaviour::PLAYER)
        .Static("CAM", &HLBehaviour::CAM);
}

Game* HLBehaviour::game() const { return GAME.get(); }
DataManager* HLBehaviour::dataManager() const { return DATAMANAGER.get(); }
ResourcesManager* HLBehaviour::resourcesManager() const { return RESOURCESMANAGER.get(); }
GameUtils::HLManager* HLBehaviour::hlManager() const { return HLMANAGER.get(); }
Player* HLBehaviour::player() const { return PLAYER.get(); }
Cam* HLBehaviour::cam() const { return CAM.get(); }

bool HLBehaviour::IsInit() { return GAME && DATAMANAGER && RESOURCESMANAGER && PLAYER && CAM; }

namespace {
template <class T>
void FillSlot(Ref<T>& slot, GameObject* root) {
    if (!slot) slot = root->GetComponentInChildren<T>(true);
}
}  // namespace

void HLBehaviour::Awake() {
    HLMANAGER = GameUtils::HLManager::instance;
    if (IsInit()) return;
    // Once the registry is complete a creation costs the copy above and five liveness tests; the
    // walk below runs only while a service is missing.
    for (GameObject* root : gameObject()->scene()->GetRootGameObjects()) {
        FillSlot(GAME, root);
        FillSlot(DATAMANAGER, root);
        FillSlot(RESOURCESMANAGER, root);
        FillSlot(PLAYER, root);
        FillSlot(CAM, root);
        if (IsInit()) return;
    }
}

void HLBehaviour::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

void HLBehaviour::InvokeCallback(float delay, std::function<void()> lambda, bool unscaleTIme) {
    ScheduleCall(delay, std::move(lambda), unscaleTIme ? Clock::Unscaled : Clock::Game);
}

float HLBehaviour::ScreenScaleW() { return static_cast<float>(Screen::width()) / 1248.0f; }
float HLBehaviour::ScreenScaleH() { return static_cast<float>(Screen::height()) / 2688.0f; }

void HLBehaviour::OpenKeyboard(std::function<void(const std::string&)> action, const std::string& text, int keyboardType,
                               bool autocorrection, bool multiline, bool secure, bool alert,
                               const std::string& textPlaceholder, int characterLimit) {
    _keyboardAction = std::move(action);
    _keyboard = TouchScreenKeyboard::Open(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder,
                                          characterLimit);
    if (!_keyboard) return;
    ScheduleEachFrame([this] {
        if (_keyboard->visible()) return true;
        if (_keyboard->status() == TouchScreenKeyboard::Status::Done && _keyboardAction) _keyboardAction(_keyboard->text());
        return false;
    });
}

void HLBehaviour::ClearRegistry() {
    GAME = nullptr;
    DATAMANAGER = nullptr;
    RESOURCESMANAGER = nullptr;
    HLMANAGER = nullptr;
    PLAYER = nullptr;
    CAM = nullptr;
}

}  // namespace Hollin
