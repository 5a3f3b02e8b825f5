#include "game/level/Player.h"

#include <algorithm>

#include "game/core/Game.h"
#include "game/level/Cam.h"
#include "game/level/CheckTargets.h"
#include "game/level/Map.h"
#include "gameutils/HlGameObjectExtensions.h"
#include "gameutils/ResourcesManager.h"
#include "platform/scene/Instantiate.h"

namespace Hollin {

using namespace platform;

HL_DEFINE_TYPE(Player)
void Player::Reflect(TypeBuilder<Player>& t) {
    t.Field("zombiesParent", &Player::zombiesParent)
        .Field("checker", &Player::checker)
        .Field("_rotationY", &Player::_rotationY)
        .Field("_leader", &Player::_leader)
        .Method("UpdateRange", &Player::UpdateRange);
}

void Player::Awake() {
    HLBehaviour::Awake();
    InvokeRepeating("UpdateRange", 0.5f, 0.5f);
}

void Player::Reset() {
    SetEnabled(true);
    CreateZombiesParent();
}

void Player::CreateZombiesParent() {
    GameObject* parent = GAME && GAME->trash ? GAME->trash->gameObject() : gameObject();
    zombiesParent = GameUtils::HlGameObjectExtensions::AddGameObject(parent, "ZombieHorde")->transform();
}

void Player::Init() {
    Map* map = GAME ? GAME->map() : nullptr;
    GameObject* civilian = RESOURCESMANAGER ? RESOURCESMANAGER->GetPrefab("Civilian") : nullptr;
    if (!map || !civilian || !zombiesParent) return;
    Vector3 at = map->playerPos ? map->playerPos->position() : Vector3::zero();
    Instantiate(*civilian, zombiesParent.get(), at, Quaternion::identity());
    // With no previous leader the first member leads.
    _leader = zombiesParent->GetChild(0);
    if (checker) checker->transform()->SetParent(_leader.get(), false);
    if (checker) checker->transform()->SetLocalPosition(Vector3::zero());
    map->AddZombie(_leader.get());
    if (CAM) CAM->Follow(_leader.get(), 0);
}

void Player::ResetChecker() {
    if (!checker) return;
    if (GAME) checker->transform()->SetParent(GAME->transform(), true);
    checker->Reset();
}

float Player::GetRange() const {
    int n = zombiesParent ? zombiesParent->childCount() : 0;
    return std::clamp(static_cast<float>(n) / 15.0f, 1.0f, 5.0f);
}

void Player::UpdateRange() {
    // The check sphere's radius follows the range once the physics volumes exist.
}

}  // namespace Hollin
