/*
 * Keeps a horde supplied with a leader and passes input on to that leader. A level needs Reset
 * first, which makes the container, and then Init, which spawns the first member into it and has
 * MakeLeader pick it. When LoseZombie reports the leader gone, MakeLeader picks again from the
 * children left, or the game is told of the loss. The check sphere moves along with the
 * leadership, so its parent changes from member to member and finally back to Game.
 */
#include "game/level/Player.h"

#include <algorithm>
#include <string>

#include "game/bonuses/BonusBehaviour.h"
#include "game/characters/Controller.h"
#include "game/core/Game.h"
#include "game/level/Cam.h"
#include "game/level/CheckTargets.h"
#include "game/level/Map.h"
#include "gameutils/HLManager.h"
#include "game/core/ResourcesManager.h"
#include "gameutils/SoundManager.h"
#include "gameutils/VibrationManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Instantiate.h"

namespace Hollin {

using namespace platform;

// Its slot in the game's registry.
static const HLBehaviour::RegistrySlot<Player> registrySlot(HLBehaviour::PLAYER);

PLATFORM_DEFINE_TYPE(Player)
void Player::Reflect(TypeBuilder<Player>& t) {
    t.Field("zombiesParent", &Player::zombiesParent)
        .Field("bonus", &Player::bonus)
        .Field("checker", &Player::checker)
        .Field("_rotationY", &Player::_rotationY)
        .Field("_checkCollider", &Player::_checkCollider)
        .Field("_leader", &Player::_leader)
        .Method("UpdateRange", &Player::UpdateRange)
        .Method("PlayKingIdle", &Player::PlayKingIdle);
}

void Player::Awake() {
    HLBehaviour::Awake();
    bonus = GetComponent<BonusBehaviour>();
    _checkCollider = GetComponentInChildren<SphereCollider>(true);
    if (!_checkCollider) Log::Error("Player '" + gameObject()->name + "': no SphereCollider (check sphere) on it or below it");
    // Read here, before MakeLeader first reparents the sphere. Without a sphere the identity
    // rotation and unit scale stay in place.
    if (Transform* sphere = CheckSphere()) {
        _checkerLocalRotation = sphere->localRotation();
        _checkerLocalScale = sphere->localScale();
    }
    // The string is the name registered in Reflect, so the two have to be changed together.
    InvokeRepeating("UpdateRange", 0.5f, 0.5f);
}

void Player::Reset() {
    SetEnabled(true);
    CreateZombiesParent();
    // One grunt chain per level: the chain of the previous level stops at its next run.
    const int chain = ++_idleChain;
    // Raising the number is what ends the older chain: if a callback holds 1 when a new Reset
    // makes it 2, the test fails and that callback schedules nothing more.
    InvokeCallback(5.0f, [this, chain] {
        if (chain == _idleChain) PlayKingIdle();
    });
}

// A king idle grunt, heard everywhere alike, then the next one 5 or 6 seconds later.
void Player::PlayKingIdle() {
    if (HLMANAGER && HLMANAGER->soundManager)
        HLMANAGER->soundManager->PlayRandomEffectInFolder(GameUtils::SoundManager::EffectFolder::KingIdles, 1, 1.5f,
                                                          nullptr, 10, false, "", 0.03f);
    // Reads the number without raising it, so the next grunt belongs to the same chain.
    const int chain = _idleChain;
    const int next = Random::Range(5, 7);  // 5 or 6 whole seconds
    InvokeCallback(static_cast<float>(next), [this, chain] {
        if (chain == _idleChain) PlayKingIdle();
    });
}

void Player::CreateZombiesParent() {
    // Falls back to this object when there is no Game or no trash. An earlier container isn't
    // destroyed here; zombiesParent simply stops pointing to it.
    GameObject* parent = GAME && GAME->trash ? GAME->trash->gameObject() : gameObject();
    zombiesParent = GameUtils::HlGameObjectExtensions::AddGameObject(parent, "ZombieHorde")->transform();
}

void Player::Init() {
    Map* map = GAME ? GAME->map() : nullptr;
    if (!map) {
        Log::Error("Player.Init: no map placed; the horde cannot start");
        return;
    }
    GameObject* civilian = RESOURCESMANAGER ? RESOURCESMANAGER->GetPrefab("Civilian") : nullptr;
    if (!civilian || !zombiesParent) return;  // the missing template is logged by the loader
    Vector3 at = map->playerPos ? map->playerPos->position() : Vector3::zero();
    if (!map->playerPos) Log::Error("Map '" + map->gameObject()->name + "': playerPos is not set; the horde starts at the origin");
    // The result isn't kept: MakeLeader(nullptr) finds the new member as child 0 of the container.
    Instantiate(*civilian, zombiesParent.get(), at, Quaternion::identity());
    MakeLeader(nullptr);
    // Only the first leader is handed to the camera here; MakeLeader has no camera call of its
    // own.
    if (CAM && _leader) {
        Transform* hips = _leader->GetHips();
        CAM->Follow(hips ? hips : _leader->transform(), 0);
    }
}

void Player::MakeLeader(Transform* previous) {
    if (!zombiesParent || zombiesParent->childCount() == 0) return;
    Transform* chosen = zombiesParent->GetChild(0);
    if (previous) {
        // The search starts from child 0 as the best so far. With distances 4, 2 and 2 the second
        // child is chosen, as the third isn't strictly nearer.
        const Vector3 from = previous->position();
        float best = Vector3::Distance(chosen->position(), from);
        for (Transform* member : zombiesParent->children()) {
            float d = Vector3::Distance(member->position(), from);
            if (d < best) {  // strictly nearer: among equals the earlier child wins
                best = d;
                chosen = member;
            }
        }
    }
    // Assigned before the check, so a member without a Controller leaves _leader null. Move,
    // ReleasePan, JumpBack and BonusDog then do nothing, and the sphere stays under its former
    // parent.
    _leader = chosen->GetComponent<Controller>();
    if (!_leader) {
        Log::Error("Player: horde member '" + chosen->gameObject()->name + "' has no Controller and cannot lead");
        return;
    }
    _leader->SetLeader();
    if (Transform* sphere = CheckSphere()) {
        // The local values are set after the reparenting because they are relative to the new
        // parent.
        sphere->SetParent(chosen, false);
        sphere->SetLocalPosition(Vector3::zero());
        sphere->SetLocalRotation(_checkerLocalRotation);
        sphere->SetLocalScale(_checkerLocalScale);
    }
    if (Map* map = GAME ? GAME->map() : nullptr) map->AddZombie(chosen);
}

void Player::LoseZombie(Controller* zombie) {
    if (!zombie) return;
    const bool wasLeader = _leader.get() == zombie;
    // Has to happen before the child count and the search below: still in the container, the dead
    // leader would count as a member and win at distance 0 from itself. Its world position is
    // kept, as MakeLeader measures from there.
    if (GAME && GAME->trash) zombie->transform()->SetParent(GAME->trash.get(), true);
    if (!wasLeader) return;
    if (zombiesParent && zombiesParent->childCount() > 0) {
        MakeLeader(zombie->transform());
    } else {
        // Done before Lose, so that the sphere no longer hangs under the dead leader when the loss
        // is handled.
        ResetChecker();
        if (GAME) GAME->Lose();
    }
}

void Player::ResetChecker() {
    Transform* sphere = CheckSphere();
    if (sphere && GAME) sphere->SetParent(GAME->transform(), true);
    if (checker) checker->Reset();
}

// Prefers the collider's object and falls back to the checker's. It returns null when neither is
// set, so callers test the result.
Transform* Player::CheckSphere() const {
    return _checkCollider ? _checkCollider->transform() : (checker ? checker->transform() : nullptr);
}

Controller* Player::GetLeader() const { return _leader.get(); }
SphereCollider* Player::checkCollider() const { return _checkCollider.get(); }

Transform* Player::GetLeaderTransform() const { return _leader ? _leader->transform() : nullptr; }

bool Player::IsLeader(const Transform* t) const { return t && _leader && _leader->transform() == t; }

// The division is in floats, so growth is gradual: up to 15 members give 1, 20 give about 1.33, 30
// give 2, and 75 or more give 5. UpdateRange therefore keeps the radius between 2 and 10. A
// missing container counts as 0 members and gives 1.
float Player::GetRange() const {
    int n = zombiesParent ? zombiesParent->childCount() : 0;
    return std::clamp(static_cast<float>(n) / 15.0f, 1.0f, 5.0f);
}

void Player::UpdateRange() {
    if (_checkCollider) _checkCollider->SetRadius(2.0f * GetRange());
}

void Player::Move(float angle) {
    if (!GAME || GAME->state() != Game::States::Playing) return;
    // Recorded even without a leader. ReleasePan doesn't clear it, so GetRotation goes on
    // reporting the last heading steered while playing.
    _rotationY = angle;
    if (_leader) _leader->Move(angle);
}

void Player::ReleasePan() {
    if (!GAME || GAME->state() != Game::States::Playing) return;
    if (_leader) _leader->Stop();
}

// Unlike Move and ReleasePan, this and BonusDog don't look at the game state; they need only a
// leader.
void Player::JumpBack() {
    if (_leader) _leader->JumpBack();
}

void Player::BonusDog(bool mode) {
    if (_leader) _leader->SetDog(mode);
}

void Player::Vibrate(bool heavy) {
    GameUtils::HLManager* m = hlManager();
    if (!m || !m->vibrationManager) return;
    if (heavy)
        m->vibrationManager->HeavyImpact(0.03f, "");
    else
        m->vibrationManager->MediumImpact(0.03f, "");
}

}  // namespace Hollin
