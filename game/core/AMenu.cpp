#include "game/core/AMenu.h"

#include "game/core/Game.h"
#include "gameutils/AdsManager.h"
#include "gameutils/HLManager.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

HL_DEFINE_TYPE(AMenu)
void AMenu::Reflect(platform::TypeBuilder<AMenu>&) {}

void AMenu::Display() { gameObject()->SetActive(true); }
void AMenu::Hide() { gameObject()->SetActive(false); }

void AMenu::LeaveTo(int state) {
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
