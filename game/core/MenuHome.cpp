#include "game/core/MenuHome.h"

#include "game/core/Game.h"
#include "gameutils/DataManager.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

HL_DEFINE_TYPE(MenuHome)
void MenuHome::Reflect(platform::TypeBuilder<MenuHome>& t) {
    t.Field("bPlay", &MenuHome::bPlay).Field("bSetting", &MenuHome::bSetting).Field("_bonusAgainCounter", &MenuHome::_bonusAgainCounter);
}

void MenuHome::Awake() {
    AMenu::Awake();
    if (bPlay) bPlay->AddListener([this] { LeaveTo(static_cast<int>(Game::States::Playing)); });
}

void MenuHome::Init() {
    const int level = DATAMANAGER ? DATAMANAGER->GetLevel() : DataManager::DEFAULT_LEVEL;
    if (level == DataManager::DEFAULT_LEVEL) {
        // The first level: no bonuses, the level waits for the play button.
        ++_bonusAgainCounter;
    } else {
        // Later levels offer bonuses on the offer panel; until the panel exists, the play button
        // starts them like the first.
        _bonusAgainCounter = 0;
    }
    if (bPlay) bPlay->gameObject()->SetActive(true);
}

}  // namespace Hollin
