#include "game/physics/ClimbBehaviour.h"

#include <algorithm>
#include <cmath>

#include "game/characters/AIController.h"
#include "game/core/Game.h"
#include "game/level/CharacterStat.h"
#include "game/level/Player.h"
#include "game/physics/Climbable.h"
#include "gameutils/AdsManager.h"
#include "game/core/DataManager.h"
#include "gameutils/HLManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Mathf.h"
#include "platform/core/Quaternion.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace Hollin {

using namespace platform;

namespace {
// Height error, in units, tolerated in the top found by the downward ray.
constexpr float kTopTolerance = 1e-3f;
}  // namespace

PLATFORM_DEFINE_TYPE(ClimbBehaviour)
void ClimbBehaviour::Reflect(TypeBuilder<ClimbBehaviour>& t) {
    t.Static("CLIMB_SPEED", &ClimbBehaviour::CLIMB_SPEED)
        .Static("END_HEIGHT", &ClimbBehaviour::END_HEIGHT)
        .Static("MAX_ANGLE_TO_CLIMB", &ClimbBehaviour::MAX_ANGLE_TO_CLIMB)
        .Field("layerMask", &ClimbBehaviour::layerMask)
        .Field("_isClimbing", &ClimbBehaviour::_isClimbing)
        .Field("_positionY", &ClimbBehaviour::_positionY)
        .Field("_ai", &ClimbBehaviour::_ai)
        .Field("_moveOffset", &ClimbBehaviour::_moveOffset)
        .Field("_wallOffset", &ClimbBehaviour::_wallOffset)
        .Field("_rigidbody", &ClimbBehaviour::_rigidbody)
        .Field("_animator", &ClimbBehaviour::_animator)
        .Field("_characterStat", &ClimbBehaviour::_characterStat)
        .Method("Reset", &ClimbBehaviour::Reset);
}

void ClimbBehaviour::Awake() {
    HLBehaviour::Awake();
    _rigidbody = GetComponent<Rigidbody>();
    _animator = GetComponentInChildren<Animator>(true);
    _characterStat = GetComponentInChildren<CharacterStat>(true);
    _ai = GetComponent<AIController>();
}

bool ClimbBehaviour::IsBusy() const { return _characterStat && _characterStat->IsBusy(); }

void ClimbBehaviour::Reset() {
    _isClimbing = false;
    if (_rigidbody) {
        _rigidbody->SetIsKinematic(false);
        _rigidbody->SetUseGravity(true);
    }
    if (_animator) _animator->SetBool("Climbing", false);
}

// ---- starting a climb --------------------------------------------------------------------------------

void ClimbBehaviour::OnCollisionStay(const Collision& collision) {
    if (!_characterStat || !_characterStat->IsZombie()) return;
    if (!collision.gameObject || !collision.gameObject->GetComponent<Climbable>()) return;
    if (_characterStat->IsBusy() || collision.contactCount() == 0) return;
    Climb(collision.GetContact(0));
}

void ClimbBehaviour::Climb(const ContactPoint& contact) {
    // The facing first: it is cheap, and it already turns away every zombie standing on a climbable
    // roof (its contact points up), which would otherwise cast a ray each step.
    const float angle = Vector3::Angle(transform()->forward(), -contact.normal);
    if (angle > static_cast<float>(MAX_ANGLE_TO_CLIMB)) return;
    const float top = GetWallTopSpot(contact).y;
    if (IsOnWall(top)) return;
    if (_ai) _ai->Stop();
    _moveOffset = contact.normal * -0.25f;
    // The body touches the wall with its side, its position (the axis) stays a radius out; the ascent
    // ends with the axis a quarter unit past the wall's face, standing on the top.
    Vector3 into(-contact.normal.x, 0, -contact.normal.z);
    const float flat = into.Magnitude();
    into = flat > 1e-4f ? into / flat : Vector3::zero();
    _wallOffset = into * std::max(0.0f, Vector3::Dot(contact.point - transform()->position(), into));
    const float d = DistanceToClimb(top);
    _positionY = top;
    // The ascent takes d / CLIMB_SPEED; its animation stops END_HEIGHT below the top.
    const float climbTime = d / CLIMB_SPEED;
    const float animationTime = climbTime - climbTime * (END_HEIGHT / d);
    // The ray starts 50 units up, so the top it finds is off by some hundred-thousandths of a unit:
    // a top END_HEIGHT up must not climb for a fraction of a millimetre.
    if (animationTime > 0 && d > END_HEIGHT + kTopTolerance) {
        InitClimb();
        RotateTowardWall(contact.normal);
        ClimbWall(climbTime);
        EndClimb(animationTime);
    } else if (_ai) {
        // Too low to climb: the follower walks on.
        _ai->LaunchAI(0.25f);
    }
}

Vector3 ClimbBehaviour::GetWallTopSpot(const ContactPoint& contact) const {
    // Straight down from high above a point a third of a unit inside the wall. Trigger volumes (the
    // horde's target sphere, a climbing zombie) are no surface to stand on.
    const Vector3 origin = contact.point + Vector3::up() * 50.0f - contact.normal / 3.0f;
    RaycastHit hit;
    if (Physics::Raycast(origin, Vector3::down(), hit, 65, layerMask, QueryTriggerInteraction::Ignore)) return hit.point;
    return Vector3::zero();
}

float ClimbBehaviour::DistanceToClimb(float position) const {
    const Vector3 p = transform()->position();
    return Vector3::Distance(p, Vector3(p.x, position, p.z));
}

bool ClimbBehaviour::IsOnWall(float yPos) const { return transform()->position().y >= yPos - 0.1f * yPos; }

void ClimbBehaviour::InitClimb() {
    _isClimbing = true;
    if (_rigidbody) {
        _rigidbody->SetUseGravity(false);
        _rigidbody->SetVelocity(Vector3::zero());
    }
    SetClimbCollider(true);
    if (_animator) _animator->SetBool("Climbing", true);

    // The leader's climb is one of the moments for an interstitial; the game waits for it.
    if (_ai || !DATAMANAGER) return;
    const int firstLevel = GAME && GAME->AbIGAdsLater() ? 2 : 1;
    if (DATAMANAGER->GetLevel() <= firstLevel) return;
    GameUtils::HLManager* manager = hlManager();
    if (!manager || !manager->adsManager) return;  // nobody would give the time back
    Time::timeScale = 0;
    manager->adsManager->ShowInterstitial(AdClosedCallback(), -1, false);
}

std::function<void()>& ClimbBehaviour::AdClosedCallback() {
    static std::function<void()> callback;
    if (!callback) callback = [] { Time::timeScale = 1; };
    return callback;
}

void ClimbBehaviour::RotateTowardWall(const Vector3& normal) {
    // The turn that brings the back onto the wall's normal makes the character face into the wall;
    // only its heading is kept.
    const float yaw = Quaternion::FromToRotation(Vector3::back(), normal).EulerAngles().y;
    if (_rigidbody) _rigidbody->MoveRotation(Quaternion::Euler(0, yaw, 0));
}

void ClimbBehaviour::ClimbWall(float time) {
    if (!_rigidbody) return;
    Rigidbody* body = _rigidbody.get();
    Tween::Kill(*body, false);
    Tween::To(
        *body, [body] { return body->position().y; },
        [body](float y) {
            Vector3 p = body->position();
            p.y = y;
            body->MovePosition(p);
        },
        _positionY, time)
        .SetEase(Ease::Linear)
        .OnComplete([this] { StopClimb(); });
}

void ClimbBehaviour::EndClimb(float time) {
    InvokeCallback(time, [this] {
        if (_animator) _animator->SetBool("Climbing", false);
    });
}

// ---- ending a climb ----------------------------------------------------------------------------------

void ClimbBehaviour::StopClimb() {
    _isClimbing = false;
    if (_rigidbody) {
        _rigidbody->SetUseGravity(true);
        _rigidbody->SetVelocity(Vector3::zero());
        const Vector3 p = _rigidbody->position();
        _rigidbody->SetPosition(
            Vector3(p.x + _wallOffset.x + _moveOffset.x, _positionY, p.z + _wallOffset.z + _moveOffset.z));
    }
    SetClimbCollider(false);
    if (_ai) _ai->LaunchAI(0.25f);
}

void ClimbBehaviour::Update() {
    // The leader lets go when the stick points away from the wall.
    if (!_isClimbing || _ai || !PLAYER) return;
    const Vector3 into = _moveOffset.Normalized();
    const float r = PLAYER->GetRotation() * Mathf::Deg2Rad;
    const Vector3 stick(std::sin(r), 0, std::cos(r));
    if (Vector3::Angle(into, stick) <= 160) return;
    CutClimb();
    PLAYER->JumpBack();
    if (_rigidbody) _rigidbody->SetPosition(_rigidbody->position() - _moveOffset);
}

void ClimbBehaviour::CutClimb() {
    _isClimbing = false;
    if (_rigidbody) {
        _rigidbody->SetUseGravity(true);
        _rigidbody->SetVelocity(Vector3::zero());
    }
    SetClimbCollider(false);
    if (_animator) {
        _animator->SetBool("Climbing", false);
        _animator->Play("Jumps");
    }
    if (_rigidbody) Tween::Kill(*_rigidbody, false);
}

void ClimbBehaviour::SetClimbCollider(bool trigger) {
    if (auto* collider = GetComponentInChildren<Collider>()) collider->SetIsTrigger(trigger);
}

}  // namespace Hollin
