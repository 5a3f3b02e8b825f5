/*
 * Takes a snapshot of the active bonuses when play starts, so a bonus set later does not show in
 * the flags until the next entry into Playing.
 */
#include "game/bonuses/BonusBehaviour.h"

#include "game/bonuses/BonusManager.h"
#include "game/level/Player.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using Bonus = BonusManager::Bonus;

PLATFORM_DEFINE_TYPE(BonusBehaviour)
void BonusBehaviour::Reflect(platform::TypeBuilder<BonusBehaviour>& t) {
    t.Field("_dog", &BonusBehaviour::_dog).Field("_fly", &BonusBehaviour::_fly).Field("_giant", &BonusBehaviour::_giant);
}

void BonusBehaviour::Start() {
    if (GAME) GAME->onStateChanged.Subscribe(*this, [this](Game::States s) { Launch(s); });
}

void BonusBehaviour::OnDestroy() {
    HLBehaviour::OnDestroy();
    // The subscription is keyed by this object, so the same reference removes it; the callback
    // captures this and must not outlive it.
    if (GAME) GAME->onStateChanged.Unsubscribe(*this);
}

void BonusBehaviour::Launch(Game::States states) {
    if (states == Game::States::Playing) SetBonusesBehaviours();
}

void BonusBehaviour::SetBonusesBehaviours() {
    // With no game or no manager all three flags fall to false.
    BonusManager* manager = GAME ? GAME->bonusManager.get() : nullptr;
    _dog = manager && manager->GetBonus(Bonus::Roller);
    _fly = manager && manager->GetBonus(Bonus::Fly);
    _giant = manager && manager->GetBonus(Bonus::Giant);
    // Also with false: a level after a roller level brings the leader and the run speeds back.
    if (PLAYER) PLAYER->BonusDog(_dog);
}

}  // namespace Hollin
