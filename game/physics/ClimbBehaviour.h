#pragma once
#include <functional>

#include "game/core/HLBehaviour.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Transform.h"

namespace platform {
class Animator;
class Rigidbody;
struct Collision;
struct ContactPoint;
}  // namespace platform

namespace Hollin {

class AIController;
class CharacterStat;

// Lets a zombie climb what it keeps pushing against. A contact with an object that carries a
// `Climbable`, met while facing it, turns the body square to the wall, takes physics off it (no
// gravity, collider a trigger), lifts it at constant speed to the top found by a downward ray and sets
// it down a quarter unit onto the top. The leader can abort by pushing the stick away from the wall.
// While it climbs the character is busy for its other behaviours.
class ClimbBehaviour : public HLBehaviour {
    PLATFORM_REFLECT(ClimbBehaviour, HLBehaviour)
public:
    // Vertical climbing speed, units per second.
    static inline float CLIMB_SPEED = 4;
    // The climbing animation ends this many units below the top.
    static inline float END_HEIGHT = 1.5f;
    // Largest angle, in degrees, between the facing and the direction into the wall that still climbs.
    static inline int MAX_ANGLE_TO_CLIMB = 60;

    // Template tunable: the layers the downward ray may hit when looking for the top of a wall.
    int layerMask = 0;

    ClimbBehaviour() = default;
    ClimbBehaviour(const ClimbBehaviour&) = default;

    void Awake() override;
    void Update() override;
    void OnCollisionStay(const platform::Collision& collision) override;

    bool IsClimbing() const { return _isClimbing; }
    bool IsBusy() const;
    // Back to the free state: not climbing, body dynamic with gravity, "Climbing" off.
    void Reset();

    float positionY() const { return _positionY; }
    const platform::Vector3& moveOffset() const { return _moveOffset; }
    const platform::Vector3& wallOffset() const { return _wallOffset; }

private:
    void Climb(const platform::ContactPoint& contact);
    platform::Vector3 GetWallTopSpot(const platform::ContactPoint& contact) const;
    float DistanceToClimb(float position) const;
    bool IsOnWall(float yPos) const;
    void InitClimb();
    void RotateTowardWall(const platform::Vector3& normal);
    void ClimbWall(float time);
    void EndClimb(float time);
    void StopClimb();
    void CutClimb();
    void SetClimbCollider(bool trigger);

    // Gives the game back its time once the interstitial asked for at the leader's climb is over;
    // one object for every climb, made on first use.
    static std::function<void()>& AdClosedCallback();

    bool _isClimbing = false;
    float _positionY = 0;
    platform::Ref<AIController> _ai;
    platform::Vector3 _moveOffset;
    // From the character's position to the wall's face, horizontally, when the climb started.
    platform::Vector3 _wallOffset;
    platform::Ref<platform::Rigidbody> _rigidbody;
    platform::Ref<platform::Animator> _animator;
    platform::Ref<CharacterStat> _characterStat;
};

}  // namespace Hollin
