/*
 * Wires the home screen's buttons and decides how each level begins. Init takes one of two ways:
 * it activates the last bonuses again, starting play at once past the first level, or it puts up
 * the bonus offer. _bonusAgainCounter carries that choice from one Init to the next, so a repeat
 * is followed by an offer.
 */
#include "game/core/MenuHome.h"

#include <string>

#include "game/bonuses/BonusManager.h"
#include "game/bonuses/Bonuses.h"
#include "game/core/Game.h"
#include "game/core/DataManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/NoInternetManager.h"
#include "gameutils/SettingManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using Bonus = BonusManager::Bonus;

PLATFORM_DEFINE_TYPE(MenuHome)
void MenuHome::Reflect(platform::TypeBuilder<MenuHome>& t) {
    t.Field("bPlay", &MenuHome::bPlay)
        .Field("bSetting", &MenuHome::bSetting)
        .Field("bonuses", &MenuHome::bonuses)
        .Field("tLevel", &MenuHome::tLevel)
        .Field("_bonusAgainCounter", &MenuHome::_bonusAgainCounter);
}

void MenuHome::Awake() {
    AMenu::Awake();
    if (bPlay) bPlay->AddListener([this] { LeaveTo(static_cast<int>(Game::States::Playing)); });
    if (bSetting)
        bSetting->AddListener([this] {
            GameUtils::HLManager* m = hlManager();
            if (m && m->settingManager) m->settingManager->Show();
        });
}

void MenuHome::LateUpdate() {
    // The blocker follows the network while the home screen shows.
    GameUtils::HLManager* m = hlManager();
    if (m && m->noInternetManager) m->noInternetManager->CheckInternet();
}

void MenuHome::Init() {
    if (bonuses) bonuses->Reset();
    const int level = DATAMANAGER ? DATAMANAGER->GetLevel() : DataManager::DEFAULT_LEVEL;
    const bool firstLevel = level == DataManager::DEFAULT_LEVEL;
    if (tLevel) tLevel->text = "LEVEL " + std::to_string(level);

    Bonus first = Bonus::None;
    Bonus second = Bonus::None;
    bool grantAgain = firstLevel;
    // A counter above 0 means the previous Init granted a repeat, so this one offers without
    // asking the manager. From 0, the first level raises it to 1, the next level skips HasBonus
    // and sets it back to 0, and the level after that may repeat again.
    if (!firstLevel && _bonusAgainCounter <= 0) {
        BonusManager* manager = GAME ? GAME->bonusManager.get() : nullptr;
        grantAgain = manager && manager->HasBonus(first, second);
    }

    if (grantAgain) {
        ++_bonusAgainCounter;
        // On the first level both bonuses are still None here, because HasBonus was not called.
        if (bonuses) {
            bonuses->ActivateLastBonus(first);
            bonuses->ActivateLastBonus(second);
            bonuses->gameObject()->SetActive(false);
        }
        if (bPlay) bPlay->gameObject()->SetActive(true);
        // The level after a bonus level starts by itself, without a tap or an interstitial.
        if (!firstLevel && GAME) GAME->SetState(Game::States::Playing);
        return;
    }

    if (bonuses) bonuses->gameObject()->SetActive(true);
    _bonusAgainCounter = 0;
    if (bonuses) bonuses->Activate();
}

}  // namespace Hollin
