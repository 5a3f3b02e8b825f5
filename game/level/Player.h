#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/scene/Transform.h"

namespace platform {
class SphereCollider;
}

namespace Hollin {

class BonusBehaviour;
class CheckTargets;
class Controller;

// Owns the horde: its container, the leader (replaced by the nearest member when it dies), the range
// that grows with the horde and sizes the target sphere, the joystick heading, the king's idle grunts
// and the haptics of zombie deaths. The level is lost when the leader dies with no member left.
class Player : public HLBehaviour {
    PLATFORM_REFLECT(Player, HLBehaviour)
public:
    // The horde container: its direct children are exactly the horde members.
    platform::Ref<platform::Transform> zombiesParent;
    // The bonus flags copied at the start of play (on this object).
    platform::Ref<BonusBehaviour> bonus;
    // The target checker, on the object of the check sphere.
    platform::Ref<CheckTargets> checker;

    void Awake() override;

    // Prepares a level: enabled again, a new horde container under Game's trash, the king's grunts.
    void Reset();
    // Spawns the first member at the map's player position and makes it the leader.
    void Init();
    // Takes the check sphere back under Game and empties the target list.
    void ResetChecker();
    void CreateZombiesParent();
    // A horde member died: it leaves the container; a dead leader is replaced or the level is lost.
    void LoseZombie(Controller* zombie);

    Controller* GetLeader() const;
    platform::Transform* GetLeaderTransform() const;
    bool IsLeader(const platform::Transform* t) const;

    // The horde's range: members / 15, clamped to [1, 5].
    float GetRange() const;
    // Sets the check sphere's radius to twice the range (every 0.5 s).
    void UpdateRange();

    // The joystick: a heading in degrees, and its release. Both act only while playing.
    void Move(float angle);
    void ReleasePan();
    float GetRotation() const { return _rotationY; }

    void JumpBack();
    void BonusDog(bool mode);
    void Vibrate(bool heavy = false);
    // Plays a king idle grunt and schedules the next one 5 or 6 seconds later.
    void PlayKingIdle();

    platform::SphereCollider* checkCollider() const;

private:
    // Makes the member nearest to the previous leader (the first member without one) the leader.
    void MakeLeader(platform::Transform* previous);
    platform::Transform* CheckSphere() const;

    float _rotationY = 0;
    platform::Ref<platform::SphereCollider> _checkCollider;
    platform::Ref<Controller> _leader;
    // Each level's grunt chain carries the level's number; a chain of an earlier level stops itself.
    int _idleChain = 0;
    // The check sphere's own placement under its holder, as the scene gives it. The sphere is parked
    // between levels with its world size kept (the leader's size included), so a new leader gets it
    // back with this placement rather than whatever the parking left.
    platform::Quaternion _checkerLocalRotation = platform::Quaternion::identity();
    platform::Vector3 _checkerLocalScale = platform::Vector3::one();
};

}  // namespace Hollin
