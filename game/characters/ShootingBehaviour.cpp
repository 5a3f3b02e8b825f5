/*
 * Fires one shot per call to Shoot: a bullet, a muzzle flash, shell particles and a sound, then a
 * pause tracked in _canShoot. Shoot clears that flag and a delayed callback sets it again, but
 * Shoot never reads it, so pacing rests on the caller.
 */
#include "game/characters/ShootingBehaviour.h"

#include <string>

#include "game/characters/Bullet.h"
#include "game/core/Game.h"
#include "gameutils/HLManager.h"
#include "game/core/ResourcesManager.h"
#include "gameutils/SoundManager.h"
#include "platform/core/Log.h"
#include "platform/core/Quaternion.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(ShootingBehaviour)
void ShootingBehaviour::Reflect(TypeBuilder<ShootingBehaviour>& t) {
    t.Field("shootingTiming", &ShootingBehaviour::shootingTiming)
        .Field("shotSpot", &ShootingBehaviour::shotSpot)
        .Field("baseSpot", &ShootingBehaviour::baseSpot)
        .Field("shells", &ShootingBehaviour::shells)
        .Field("_canShoot", &ShootingBehaviour::_canShoot)
        .Method("Shoot", &ShootingBehaviour::Shoot);
}

void ShootingBehaviour::Awake() {
    HLBehaviour::Awake();
    _canShoot = true;
}

void ShootingBehaviour::Shoot() {
    // Both spots are needed to aim; returning here leaves _canShoot unchanged, so a failed call
    // starts no pause.
    if (!shotSpot || !baseSpot) {
        Log::Error("ShootingBehaviour on '" + transform()->GetPath() + "': " + (shotSpot ? "baseSpot" : "shotSpot") +
                   " is not set; the gun cannot fire");
        return;
    }
    Transform* trash = GAME && GAME->trash ? GAME->trash.get() : nullptr;
    const Vector3 muzzle = shotSpot->position();
    // A missing bullet template skips only the bullet; flash, sound and pause still follow.
    if (GameObject* prefab = RESOURCESMANAGER ? RESOURCESMANAGER->GetPrefab("Bullet") : nullptr) {
        GameObject* copy = Instantiate(*prefab, trash, muzzle, Quaternion::identity());
        // The barrel line from baseSpot to shotSpot gives the aim, so the two must stand apart:
        // base (0,1,0) and muzzle (0,1,2) differ by (0,0,2), which normalizes to (0,0,1).
        const Vector3 dir = (muzzle - baseSpot->position()).Normalized();
        if (auto* bullet = copy->GetComponent<Bullet>()) bullet->Shoot(dir);
        else Log::Error("ShootingBehaviour: the \"Bullet\" template has no Bullet behaviour on its root");
    }
    if (GameObject* flash = RESOURCESMANAGER ? RESOURCESMANAGER->GetPrefab("ShootEffect") : nullptr)
        Instantiate(*flash, trash, muzzle, Quaternion::identity());
    if (shells) shells->Play();
    _canShoot = false;
    // Cleared first, then restored after shootingTiming, which sets the length of the pause.
    InvokeCallback(shootingTiming, [this] { _canShoot = true; });
    if (HLMANAGER && HLMANAGER->soundManager)
        HLMANAGER->soundManager->PlayEffect("GunShot", 1, 1, gameObject(), 10, false, std::to_string(GetInstanceID()),
                                            0.03f);
}

}  // namespace Hollin
