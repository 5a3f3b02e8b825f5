/*
 * Labels the win screen with the finished level and sends its button to the home state.
 */
#include "game/core/MenuWin.h"

#include <algorithm>
#include <string>

#include "game/core/Game.h"
#include "game/core/DataManager.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(MenuWin)
void MenuWin::Reflect(platform::TypeBuilder<MenuWin>& t) { t.Field("bNext", &MenuWin::bNext).Field("tLevel", &MenuWin::tLevel); }

void MenuWin::Display() {
    if (tLevel) {
        // A stored 4 gives "LEVEL 3". Without a DataManager the label shows DEFAULT_LEVEL, which
        // is also the lowest it can show.
        const int next = DATAMANAGER ? DATAMANAGER->GetLevel() : DataManager::DEFAULT_LEVEL + 1;
        tLevel->text = "LEVEL " + std::to_string(std::max(next - 1, DataManager::DEFAULT_LEVEL));
    }
    AMenu::Display();
}

void MenuWin::Awake() {
    AMenu::Awake();
    if (bNext) bNext->AddListener([this] { LeaveTo(static_cast<int>(Game::States::Home)); });
}

}  // namespace Hollin
