#pragma once
#include "game/core/Game.h"
#include "game/core/HLBehaviour.h"
#include "platform/core/Vector3.h"
#include "platform/scene/Transform.h"

namespace platform {
class Animator;
class NavMeshAgent;
}  // namespace platform

namespace Hollin {

class Unit;
class Controller;
class ShootingBehaviour;

// The navigation AI of every figure but the leader. It drives the figure's navigation agent and, once
// per physics step, decides what the figure does:
//  - civilians walk the level's paths (or stand) and run along their path when the leader comes near;
//  - cops stand at their post and take the nearest infected figure as their target: within one and a
//    half shooting distances of the gun they turn toward it and play their shooting clip whenever the
//    gun is ready, beyond that they take the leader instead; sleeping cops do nothing;
//  - follower zombies run after the leader in a loose crowd and break away to bite nearby prey.
class AIController : public HLBehaviour {
    PLATFORM_REFLECT(AIController, HLBehaviour)
public:
    enum class States : int { None = 0, Idle = 1, Move = 2, Follow = 3, Hunt = 4, Patroling = 5 };

    // Class-wide tunables. RUN_SPEED and HUNT_SPEED are rewritten by the roller bonus for every figure.
    static inline float WALK_SPEED = 3;
    static inline float RUN_SPEED = 6;
    static inline float HUNT_SPEED = 9;
    static inline float SHOOTING_DISTANCE = 7;
    static inline float EXTRA_ROTATION = 5;
    static inline float ROTATION_SPEED = 5;

    AIController() = default;
    AIController(const AIController&) = default;

    // The state; writing it runs the entry of the new state (nothing when it is the current one).
    States state() const { return _state; }
    void SetState(States v);

    // Makes a civilian walk path `pathIndex` from the point after `spotIndex`.
    void SetMove(int pathIndex, int spotIndex);
    // Makes the figure a cop and (re)starts its watch.
    void SetCop();
    // A sleeping cop: state None, which it never leaves by itself.
    void SetAsleep();
    // Enters Follow anew (at zombification).
    void SetFollow();

    // Puts the agent on the navigation mesh, searching up to `distance` units around the figure, and
    // starts it. When no mesh point is that near, retries 0.25 s later with a radius 0.25 larger.
    void LaunchAI(float distance);
    // Stops and disables the agent (before a jump or a climb).
    void Stop();
    void RunAnimation(bool mode);

    bool ReachedSpotPosition() const;
    bool ReachedTarget() const;
    bool GetIsCop() const { return _isCop; }
    bool GetIsInfected() const;
    // The agent is enabled, on the mesh, and this behaviour is active and enabled.
    bool IsOnActiveNavMesh() const;
    // The figure lies as a ragdoll or is getting up: its body is not the agent's to move.
    bool IsDown() const;
    // Replans the agent's path to `destination` (the end of a partial path when it cannot be reached).
    void SetDestination(const platform::Vector3& destination);

    // Game state broadcast: entering Playing relaunches the agent.
    void Launch(Game::States state);

    void Awake() override;
    void OnDestroy() override;
    void FixedUpdate() override;

    // Read access for tests and tools.
    bool isAfraid() const { return _isAfraid; }
    int pathIndex() const { return _pathIndex; }
    int spotIndex() const { return _spotIndex; }
    float attackCooldown() const { return _attackCooldown; }
    float attackTimer() const { return _attackTimer; }
    const platform::Vector3& randomOffset() const { return _randomOffset; }
    Unit* target() const;
    platform::NavMeshAgent* agent() const;
    ShootingBehaviour* shootingBehaviour() const;

private:
    void ExtraRotation();
    void SeekTarget();
    void GetTarget(float range);
    void Hunting();
    void Watching(Controller* leader);
    void Following(Controller* leader);
    void StepTowardIfOutOfReach(Controller* leader);
    platform::Transform* PathPoint(int pathIndex, int spotIndex) const;

    bool _isCop = false;
    bool _isAfraid = false;
    float _attackCooldown = 0.5f;
    int _pathIndex = 0;
    int _spotIndex = 0;
    float _attackTimer = 0;
    platform::Ref<platform::Transform> _t;
    platform::Vector3 _randomOffset;
    platform::Ref<Unit> _target;
    platform::Ref<platform::Animator> _animator;
    platform::Ref<platform::NavMeshAgent> _agent;
    platform::Ref<Controller> _controller;
    platform::Ref<ShootingBehaviour> _shootingBehaviour;
    States _state = States::Idle;
    // The last way planned stopped short of its destination.
    bool _pathPartial = false;
};

}  // namespace Hollin

template <>
struct platform::EnumNames<Hollin::AIController::States> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"None", "Idle", "Move", "Follow", "Hunt", "Patroling"};
};
