#pragma once
#include <array>
#include <string>
#include <vector>

#include "game/core/Game.h"
#include "game/level/Unit.h"
#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Transform.h"

namespace platform {
class Animator;
class GameObject;
class MeshRenderer;
class NavMeshAgent;
class SpriteRenderer;
}  // namespace platform

namespace Hollin {

class AIController;
class CharacterStat;
class RagdollHelper;
class UpdateRagdollAnchors;

// The body of every living figure (civilian, cop, zombie, leader). It holds the references to the
// figure's movement body, animator, agent, AI, ragdoll recovery and status, steers the leader from the
// joystick, runs the ground check (with the automatic jump at ledges) for every zombie, and carries the
// figure's life cycle: hunting (leader), infection, zombification, death, and the leader / giant /
// roller switches.
class Controller : public Unit {
    PLATFORM_REFLECT(Controller, Unit)
public:
    // Class-wide tunables, shared by every figure. SPEED and CHECK_FLOOR_DISTANCE are rewritten by
    // the roller and giant switches.
    static inline float ATTACK_COOLDOWN = 0.5f;
    static inline float ATTACK_DISTANCE = 1.75f;
    static inline float FORWARD_FORCE = 41250;
    static inline float SPEED_ROTATION = 325;
    static inline float JUMP_FORCE = 45000;
    static inline float MAX_FALL_SPEED = 70;
    static inline float CHECK_FLOOR_DISTANCE = 0.8f;
    static inline float NB_JUMP_ANIM = 3;
    static inline float SPEED_ACCELERATION = 0.5f;
    static inline float SPEED = 6;

    // Template tunables.
    platform::Color color = platform::Color::white();
    platform::Ref<platform::Transform> checkFall;
    platform::Ref<platform::Transform> crown;
    platform::Ref<platform::Transform> eyes;
    platform::Ref<platform::MeshRenderer> mesh;
    platform::Ref<platform::SpriteRenderer> plusOneEffect;
    int whatIsGround = 0;  // layer mask

    // Reusable one-slot buffer of the ground ray.
    std::array<platform::RaycastHit, 1> hits{};

    Controller() = default;
    Controller(const Controller&) = default;

    // ---- lifecycle
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    // Game state broadcast.
    void Launch(Game::States state);

    // ---- motion
    // The joystick points at heading `angle` (degrees about the vertical, 0 = +z, growing toward +x).
    void Move(float angle);
    // The joystick was released.
    void Stop();
    // A short hop backwards (the leader's climb was cut).
    void JumpBack();
    // Bounds the vertical speed to MAX_FALL_SPEED (flying).
    void SlowFall();
    void ApplyForce(const platform::Vector3& force, platform::ForceMode mode);
    void FlyAnimation(bool mode);
    void FallAnimation();
    void RunAnimation(bool mode);
    // Picks and starts a jump animation; -1 picks the variant at random.
    void JumpAnimation(int overrideIndex);
    // Spawns the named effect template at `position` under Game's trash; null when it is missing.
    platform::GameObject* DoEffect(const std::string& effectName, const platform::Vector3& position);
    void CheckGround();
    void LeaderControls();
    void Jump();

    // ---- hunting, infection, death
    void Hunt();
    void CheckPrey();
    void GoKillPrey();
    void Die(platform::Transform* target = nullptr) override;
    void Ragdoll(bool zombify);
    void Zombify(bool effect);
    void Destruct();
    // The figure has fallen out of the level: a zombie dies whatever protects it (the giant, a new
    // zombie's first seconds), any other figure leaves the level at once (a cop stops counting).
    void FallOutOfMap();
    void SetLeader();
    void SetGiant();
    void SetDog(bool mode);
    void SetColor();

    // ---- queries
    float speed() const { return _speed; }
    bool IsMoving() const { return _isMoving; }
    bool IsFalling() const { return _isFalling; }
    bool GetIsGrounded() const { return !_isFalling; }
    float GetRotation() const { return _rotationY; }
    bool IsBusy() const;
    bool GetIsCop() const;
    bool GetGiant() const { return _isGiant; }
    bool canDie() const { return _canDie; }
    platform::Transform* GetHips() const;
    Unit* prey() const { return _prey.get(); }
    float attackTimer() const { return _attackTimer; }
    const platform::Color& zombieColor() const { return _zombieColor; }
    AIController* ai() const;
    platform::Animator* animator() const;
    platform::Rigidbody* body() const { return _rigidbody.get(); }
    RagdollHelper* helper() const;
    CharacterStat* characterStat() const;
    int hitCount() const;

private:
    void ZombieDeath();
    void RemoveMarker();
    bool IsLeader() const;
    bool RollerOn() const;
    bool GiantOn() const;
    void SetMeshColorOverride(const platform::Color& c);

    float _speed = 0;
    bool _isGiant = false;
    bool _canDie = false;
    bool _isMoving = false;
    bool _isFalling = false;
    float _zombificationTimer = 0;
    // Its first frame has run: from then on the figure has been seen as it is.
    bool _started = false;
    float _attackTimer = 0;
    float _rotationY = 0;
    platform::Ref<platform::Transform> _t;
    platform::Color _zombieColor = platform::Color::green();
    platform::Ref<Unit> _prey;
    platform::Ref<AIController> _ai;
    platform::Ref<platform::NavMeshAgent> _agent;
    platform::Ref<platform::Animator> _animator;
    platform::Ref<platform::Rigidbody> _rigidbody;
    platform::Ref<RagdollHelper> _helper;
    platform::Ref<CharacterStat> _characterStat;
    // The "_Color" entry of the body's per-renderer overrides, as last read or written.
    platform::Color _propBlock = platform::Color::white();
    platform::Ref<UpdateRagdollAnchors> _ragdollSettings;
    // Every renderer of the model drawn with the body's material: the body is made of several parts,
    // and each takes the body colour.
    std::vector<platform::Ref<platform::MeshRenderer>> _bodyRenderers;
};

}  // namespace Hollin
