#include "game/core/MenuWin.h"

#include "game/core/Game.h"

namespace Hollin {

HL_DEFINE_TYPE(MenuWin)
void MenuWin::Reflect(platform::TypeBuilder<MenuWin>& t) { t.Field("bNext", &MenuWin::bNext); }

void MenuWin::Awake() {
    AMenu::Awake();
    if (bNext) bNext->AddListener([this] { LeaveTo(static_cast<int>(Game::States::Home)); });
}

}  // namespace Hollin
