#include "game/core/MenuGame.h"

#include <string>

#include "game/core/Game.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(MenuGame)
void MenuGame::Reflect(platform::TypeBuilder<MenuGame>& t) {
    t.Field("bBack", &MenuGame::bBack).Field("copUI", &MenuGame::copUI).Field("copUIAnimator", &MenuGame::copUIAnimator);
}

void MenuGame::Awake() {
    AMenu::Awake();
    if (bBack) bBack->AddListener([this] { LeaveTo(static_cast<int>(Game::States::Home)); });
}

void MenuGame::SetCopUI(int quantity) {
    if (copUI) copUI->text = std::to_string(quantity);
    if (copUIAnimator) copUIAnimator->SetTrigger("Kill");
}

}  // namespace Hollin
