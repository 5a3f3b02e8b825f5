/*
 * Runs a flight on a single flag: Update sets it at take-off and clears it on landing, and
 * FixedUpdate adds lift for as long as it is set. Forces, animation and the falling test all go
 * through the controller found in Awake; without one, no flight starts.
 */
#include "game/physics/FlyingBehaviour.h"

#include "game/bonuses/BonusBehaviour.h"
#include "game/characters/Controller.h"
#include "game/level/CharacterStat.h"
#include "game/level/Player.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Rigidbody.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(FlyingBehaviour)
void FlyingBehaviour::Reflect(TypeBuilder<FlyingBehaviour>& t) {
    t.Static("FLY_FORCE", &FlyingBehaviour::FLY_FORCE)
        .Static("FORWARD_FORCE", &FlyingBehaviour::FORWARD_FORCE)
        .Field("_isFlying", &FlyingBehaviour::_isFlying)
        .Field("_character", &FlyingBehaviour::_character)
        .Field("_characterStat", &FlyingBehaviour::_characterStat)
        .Method("StopFlying", &FlyingBehaviour::StopFlying);
}

void FlyingBehaviour::Awake() {
    HLBehaviour::Awake();
    _character = GetComponent<Controller>();
    _characterStat = GetComponent<CharacterStat>();
}

bool FlyingBehaviour::IsBusy() const { return _characterStat && _characterStat->IsBusy(); }

bool FlyingBehaviour::HasFlyBonus() const { return PLAYER && PLAYER->bonus && PLAYER->bonus->HasFly(); }

bool FlyingBehaviour::CanFly() const { return !IsBusy() && _character && _character->IsFalling() && !_isFlying; }

void FlyingBehaviour::StopFlying() {
    _isFlying = false;
    if (_character) _character->FlyAnimation(false);
}

void FlyingBehaviour::Update() {
    // Tested first, so a character that becomes busy loses its flight in this same frame, and
    // CanFly then refuses a new one.
    if (IsBusy()) StopFlying();
    if (CanFly() && HasFlyBonus()) {
        // Take-off: once per flight, in the frame the fall is first seen.
        _isFlying = true;
        _character->FlyAnimation(true);
        _character->ApplyForce(transform()->forward() * FORWARD_FORCE + Vector3(0, FLY_FORCE, 0), ForceMode::Force);
        _character->SlowFall();
        return;
    }
    // The bonus is checked only at take-off, so a flight already begun goes on without it until
    // the fall ends.
    if (_character && !_character->IsFalling() && _isFlying) StopFlying();
}

void FlyingBehaviour::FixedUpdate() {
    if (_isFlying && _character) _character->ApplyForce(Vector3(0, FLY_FORCE, 0), ForceMode::Force);
}

// Clears the flag so that lift does not resume when the component is enabled again.
void FlyingBehaviour::OnDisable() { StopFlying(); }

}  // namespace Hollin
