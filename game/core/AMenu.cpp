/*
 * Shows and hides a screen by switching its object on and off, checks that its exit button is
 * reachable, and sends every LeaveTo through the advertising manager, when there is one, before
 * the state changes.
 */
#include "game/core/AMenu.h"

#include "game/core/Game.h"
#include "gameutils/AdsManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(AMenu)
void AMenu::Reflect(platform::TypeBuilder<AMenu>&) {}

void AMenu::CheckWayOut(platform::AssetCheck& check, const platform::Ref<platform::Button>& button, const char* field) const {
    const std::string where = std::string(".") + field;
    if (!button) {
        check.Error(where, "is not set: the player could never leave " + gameObject()->name);
        return;
    }
    // The screen itself is shown when needed; everything between it and the button must already be on.
    for (const platform::Transform* t = button->transform(); t && t != transform(); t = t->parent())
        if (!t->gameObject()->activeSelf() || !button->enabled()) {
            check.Error(where, t->GetPath() + " is inactive and nothing turns it on: the player could never leave " +
                                   gameObject()->name);
            // The walk climbs from the button towards the screen and stops at the first failure,
            // so one broken exit gives one error.
            return;
        }
}

void AMenu::Display() { gameObject()->SetActive(true); }
void AMenu::Hide() { gameObject()->SetActive(false); }

void AMenu::LeaveTo(int state) {
    // Captures the state by value and looks GAME up only when run, so the callback stays valid
    // after LeaveTo has returned and does nothing if Game is gone.
    auto go = [state] {
        if (HLBehaviour::GAME) HLBehaviour::GAME->SetState(static_cast<Game::States>(state));
    };
    GameUtils::HLManager* m = hlManager();
    if (m && m->adsManager)
        m->adsManager->ShowInterstitial(go, -1, false);
    else
        go();
}

}  // namespace Hollin
