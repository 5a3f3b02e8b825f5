/*
 * Runs the game's state changes and rebuilds the level. SetState records and broadcasts the new
 * state, then reports to the utility manager and swaps the menus; Start, Win and Lose reach it
 * through the registered GAME. Entering Home calls Reset, which tears down the old map and builds
 * the next in a fixed order: map, civilians, player, camera. Menus, managers and services are
 * tested before use, so a scene without some of them still changes state.
 */
#include "game/core/Game.h"

#include "game/bonuses/BonusManager.h"
#include "game/core/MenuGame.h"
#include "game/core/MenuHome.h"
#include "game/core/MenuLose.h"
#include "game/core/MenuWin.h"
#include "game/level/Cam.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "gameutils/AdsManager.h"
#include "game/core/DataManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/HlGameObjectExtensions.h"
#include "game/core/ResourcesManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Scene.h"

namespace Hollin {

using namespace platform;
using GameUtils::HlGameObjectExtensions;

// Its slot in the game's registry.
static const HLBehaviour::RegistrySlot<Game> registrySlot(HLBehaviour::GAME);

PLATFORM_DEFINE_TYPE(Game)
void Game::Reflect(TypeBuilder<Game>& t) {
    t.Field("_state", &Game::_state)
        .Field("menuHome", &Game::menuHome)
        .Field("menuGame", &Game::menuGame)
        .Field("menuLose", &Game::menuLose)
        .Field("menuWin", &Game::menuWin)
        .Field("bonusManager", &Game::bonusManager)
        .Field("map", &Game::_map)
        .Field("decors", &Game::decors)
        .Field("trash", &Game::trash)
        .Field("_isInitBanner", &Game::_isInitBanner)
        .Method("Win", &Game::Win)
        .Method("Lose", &Game::Lose)
        .Method("Reset", &Game::Reset);
}

Map* Game::map() const { return _map.get(); }
void Game::SetMap(Map* m) { _map = m; }

void Game::Start() {
    if (GAME) GAME->SetState(States::Home);
}

void Game::SetState(States s) {
    // Asking for the current state does nothing, so a second Win() in the same state neither
    // reports again nor advances the level twice.
    if (s == _state) return;
    // Stored before the broadcast, so subscribers that read state() already see the new value.
    _state = s;
    onStateChanged.Invoke(s);
    GameUtils::HLManager* hl = hlManager();
    switch (s) {
        case States::Home:
            HideAllMenus();
            if (menuHome) menuHome->Display();
            Reset();
            // Init waits until Reset has built the level, while Display comes before it.
            if (menuHome) menuHome->Init();
            break;
        case States::Playing:
            // The banner call is made on the first play only; the flag is not cleared on later
            // returns to Home.
            if (!_isInitBanner) {
                _isInitBanner = true;
                if (hl && hl->adsManager) hl->adsManager->HideBanner(false);
            }
            if (hl) hl->OnGameStarted(DATAMANAGER ? DATAMANAGER->GetLevel() : DataManager::DEFAULT_LEVEL);
            HideAllMenus();
            if (menuGame) menuGame->Display();
            break;
        case States::Lose:
            if (hl) hl->OnGameFinished(false, 0);
            HideAllMenus();
            if (menuLose) menuLose->Display();
            break;
        case States::Win:
            if (hl) hl->OnGameFinished(true, 0);
            // Subscribers and OnGameFinished run before this and still read the level just won;
            // the win menu is displayed after it. Winning level 4 stores 5 before menuWin appears.
            if (DATAMANAGER) DATAMANAGER->NextLevel();
            HideAllMenus();
            if (menuWin) menuWin->Display();
            break;
        case States::None:
            break;
    }
}

void Game::Win() {
    if (GAME) GAME->SetState(States::Win);
}

void Game::Lose() {
    if (GAME) GAME->SetState(States::Lose);
}

void Game::HideAllMenus() {
    if (menuHome) menuHome->Hide();
    if (menuGame) menuGame->Hide();
    if (menuLose) menuLose->Hide();
    if (menuWin) menuWin->Hide();
}

void Game::Reset() {
    if (PLAYER) PLAYER->ResetChecker();

    Scene& scene = *gameObject()->scene();
    // The old trash and map are destroyed at once rather than later, so they are gone before their
    // replacements are created below.
    if (trash) scene.DestroyImmediate(trash->gameObject());
    if (_map) scene.DestroyImmediate(_map->gameObject());
    trash = HlGameObjectExtensions::AddGameObject(gameObject(), "Trash")->transform();

    // Every decor is switched off first, so only the one named by the new map can be on
    // afterwards.
    if (decors)
        for (Transform* child : decors->transform()->children()) child->gameObject()->SetActive(false);

    Map* tpl = RESOURCESMANAGER ? RESOURCESMANAGER->GetMap() : nullptr;
    // Without a map the method ends here, with a new trash object and all decors off, and the
    // player and camera are not reset.
    if (!tpl) return;  // logged by the loader; the content always has a first map
    if (!tpl->decorsName.empty() && decors) {
        GameObject* decor = HlGameObjectExtensions::GetChildGameObjectByName(decors.get(), tpl->decorsName, true);
        if (decor) decor->SetActive(true);
    }
    // The template is only read; the level being played is a copy placed under Game, which the
    // next Reset destroys.
    _map = Instantiate(*tpl, transform());
    _map->InstantiateCivilian();
    // The player is reset after the map and its civilians exist, and the camera after the player.
    if (PLAYER) {
        PLAYER->Reset();
        PLAYER->Init();
    }
    if (CAM) CAM->Reset();
}

}  // namespace Hollin
