#include "game/characters/AIController.h"

#include <cmath>
#include <string>

#include "game/characters/Controller.h"
#include "game/characters/ShootingBehaviour.h"
#include "game/core/Game.h"
#include "game/level/Map.h"
#include "game/level/Player.h"
#include "game/level/Unit.h"
#include "game/physics/RagdollHelper.h"
#include "gameutils/HLManager.h"
#include "gameutils/SoundManager.h"
#include "platform/animation/Animator.h"
#include "platform/core/Log.h"
#include "platform/core/Quaternion.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMesh.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshPath.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/ui/OffscreenTarget.h"


namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(AIController)
void AIController::Reflect(TypeBuilder<AIController>& t) {
    t.Static("WALK_SPEED", &AIController::WALK_SPEED)
        .Static("RUN_SPEED", &AIController::RUN_SPEED)
        .Static("HUNT_SPEED", &AIController::HUNT_SPEED)
        .Static("SHOOTING_DISTANCE", &AIController::SHOOTING_DISTANCE)
        .Static("EXTRA_ROTATION", &AIController::EXTRA_ROTATION)
        .Static("ROTATION_SPEED", &AIController::ROTATION_SPEED)
        .Field("_isCop", &AIController::_isCop)
        .Field("_isAfraid", &AIController::_isAfraid)
        .Field("_attackCooldown", &AIController::_attackCooldown)
        .Field("_pathIndex", &AIController::_pathIndex)
        .Field("_spotIndex", &AIController::_spotIndex)
        .Field("_attackTimer", &AIController::_attackTimer)
        .Field("_t", &AIController::_t)
        .Field("_randomOffset", &AIController::_randomOffset)
        .Field("_target", &AIController::_target)
        .Field("_animator", &AIController::_animator)
        .Field("_agent", &AIController::_agent)
        .Field("_controller", &AIController::_controller)
        .Field("_shootingBehaviour", &AIController::_shootingBehaviour)
        .Field("_state", &AIController::_state)
        .Property("state", &AIController::state);
}

namespace {

// Game time of the running physics step (of the frame outside of it).
float Now() { return Time::inFixedTimeStep ? Time::fixedTime : Time::time; }

// One scratch path for every figure: paths are computed and handed over within one call.
NavMeshPath& ScratchPath() {
    static NavMeshPath path;
    return path;
}

}  // namespace

// ---- lifecycle ---------------------------------------------------------------------------------------

void AIController::Awake() {
    HLBehaviour::Awake();
    _agent = GetComponent<NavMeshAgent>();
    _animator = GetComponentInChildren<Animator>();
    _controller = GetComponentInChildren<Controller>();
    _shootingBehaviour = GetComponentInChildren<ShootingBehaviour>();
    _t = transform();
    if (_agent) {
        _agent->SetSpeed(WALK_SPEED);
        _agent->SetAutoBraking(false);
    } else {
        Log::Error("AIController on '" + transform()->GetPath() + "': no NavMeshAgent on the object; the figure stands");
    }
    if (_animator) _animator->SetFloat("RunAnim", Random::Range(2.0f, 5.0f));
    _attackCooldown = Random::Range(0.5f, 1.0f);
    LaunchAI(0.25f);
    if (GAME) GAME->onStateChanged.Subscribe(*this, [this](Game::States s) { Launch(s); });
}

void AIController::OnDestroy() {
    HLBehaviour::OnDestroy();
    if (GAME) GAME->onStateChanged.Unsubscribe(*this);
}

void AIController::Launch(Game::States state) {
    if (state == Game::States::Playing) LaunchAI(0.25f);
}

// ---- agent on the mesh -------------------------------------------------------------------------------

void AIController::LaunchAI(float distance) {
    if (!isActiveAndEnabled() || !_agent) return;
    if (IsDown()) {
        // Knocked down meanwhile: the ragdoll has the body until it stands; the search goes on then.
        InvokeCallback(0.25f, [this, distance] { LaunchAI(distance); });
        return;
    }
    if (!_agent->enabled() || !_agent->isOnNavMesh()) {
        NavMeshHit hit;
        if (!NavMesh::SamplePosition(_t->position(), hit, distance, NavMesh::AllAreas)) {
            // Not near the mesh yet (still falling, or placed off it): look a little wider soon.
            InvokeCallback(0.25f, [this, distance] { LaunchAI(distance + 0.25f); });
            return;
        }
        _t->SetPosition(hit.position + Vector3::up() * _agent->baseOffset());
        _agent->SetEnabled(true);  // joins the crowd where the object now stands
        _agent->Warp(hit.position + Vector3::up() * _agent->baseOffset());
    }
    _agent->SetEnabled(true);
    _agent->SetIsStopped(false);
}

void AIController::Stop() {
    if (!_agent) return;
    if (_agent->enabled() && _agent->isOnNavMesh()) _agent->SetIsStopped(true);
    _agent->SetEnabled(false);
}

bool AIController::IsOnActiveNavMesh() const {
    return _agent && _agent->isActiveAndEnabled() && _agent->isOnNavMesh();
}

bool AIController::IsDown() const {
    RagdollHelper* helper = _controller ? _controller->helper() : nullptr;
    return helper && helper->ragdolled();
}

void AIController::SetDestination(const Vector3& destination) {
    if (!IsOnActiveNavMesh()) return;
    _agent->ResetPath();
    NavMeshPath& path = ScratchPath();
    if (!_agent->CalculatePath(destination, path)) return;  // invalid: the figure stands
    _pathPartial = path.status() != NavMeshPathStatus::PathComplete;
    if (path.status() == NavMeshPathStatus::PathComplete)
        _agent->SetPath(path);
    else if (path.status() == NavMeshPathStatus::PathPartial && !path.corners().empty())
        _agent->SetDestination(path.corners().back());
}

// ---- states --------------------------------------------------------------------------------------------

void AIController::SetState(States v) {
    if (v == _state) return;
    _state = v;
    if (!_agent) _agent = GetComponent<NavMeshAgent>();
    switch (v) {
        case States::Move: {
            float speed = Random::Range(0.75f * WALK_SPEED, 1.25f * WALK_SPEED);
            if (_isAfraid) speed *= 1.25f;
            if (_agent) _agent->SetSpeed(speed);
            if (Transform* point = PathPoint(_pathIndex, _spotIndex)) SetDestination(point->position());
            break;
        }
        case States::Follow: {
            float r = PLAYER ? PLAYER->GetRange() : 1.0f;
            float x = Random::Range(-r, r);
            float z = Random::Range(-r, r);
            _randomOffset = {x, 0, z};
            if (_agent) _agent->SetSpeed(RUN_SPEED * 1.25f);
            break;
        }
        case States::Hunt:
            if (_agent) _agent->SetSpeed(HUNT_SPEED);
            break;
        case States::None:
        case States::Idle:
        case States::Patroling:
            break;
    }
}

void AIController::SetMove(int pathIndex, int spotIndex) {
    _pathIndex = pathIndex;
    _spotIndex = spotIndex + 1;
    SetState(States::None);
    SetState(States::Move);
}

void AIController::SetCop() {
    _isCop = true;
    SetState(States::None);
    SetState(States::Patroling);
    if (_animator) {
        _animator->SetFloat("IdleAnim", 6);
        _animator->SetFloat("AttackAnim", 2);
    }
}

void AIController::SetAsleep() {
    SetState(States::None);
    // A sleeping cop is no threat: no marker points at it.
    if (auto* marker = GetComponent<platform::OffscreenTarget>()) marker->SetEnabled(false);
}

void AIController::SetFollow() {
    SetState(States::None);
    SetState(States::Follow);
}

void AIController::RunAnimation(bool mode) {
    static const int moving = Animator::StringToHash("Moving");
    if (_animator) _animator->SetBool(moving, mode);
}

// ---- queries -------------------------------------------------------------------------------------------

bool AIController::GetIsInfected() const {
    return _controller && _controller->isInfected;
}

Unit* AIController::target() const { return _target.get(); }
NavMeshAgent* AIController::agent() const { return _agent.get(); }
ShootingBehaviour* AIController::shootingBehaviour() const { return _shootingBehaviour.get(); }

bool AIController::ReachedSpotPosition() const {
    if (!_agent) return false;
    if (_agent->pathPending() && !_agent->isStopped()) return false;
    return _agent->remainingDistance() <= _agent->stoppingDistance();
}

bool AIController::ReachedTarget() const {
    if (_state != States::Hunt || !_agent || !_target) return false;
    if (_agent->pathPending() && !_agent->isStopped()) return false;
    return Vector3::Distance(_t->position(), _target->transform()->position()) < 1.5f * _agent->stoppingDistance() &&
           _target->isAlive;
}

Transform* AIController::PathPoint(int pathIndex, int spotIndex) const {
    Map* map = GAME ? GAME->map() : nullptr;
    if (!map || map->GetPathsNumber() == 0) return nullptr;
    return map->GetPointFromPath(pathIndex, spotIndex);
}

// ---- each physics step ----------------------------------------------------------------------------------

void AIController::FixedUpdate() {
    if (!IsOnActiveNavMesh() || !PLAYER || !_t) return;
    Controller* leader = PLAYER->GetLeader();
    const float range = PLAYER->GetRange();

    ExtraRotation();
    RunAnimation(_agent->velocity().Magnitude() > 0.1f && _agent->remainingDistance() > _agent->radius());

    // A zombie whose prey is gone, turned or dead looks for the next one.
    if (_controller && _controller->isZombie && (!_target || _target->isInfected || !_target->isAlive)) SeekTarget();

    if (_state == States::Hunt) Hunting();

    // Civilians run along their path when the leader comes near.
    if ((_state == States::Idle || _state == States::Move) && leader &&
        Vector3::Distance(_t->position(), leader->transform()->position()) < 3 * range) {
        _isAfraid = true;
        if (_animator) _animator->SetFloat("RunAnim", 6);
        SetState(States::Move);
    }

    if (_state == States::Move && ReachedSpotPosition()) {
        Map* map = GAME ? GAME->map() : nullptr;
        if (map && map->GetPathsNumber() > 0) {
            _spotIndex += 1;
            if (_spotIndex >= map->GetPathPoints(_pathIndex)) {
                _pathIndex = (_pathIndex + 1) % map->GetPathsNumber();
                _spotIndex = 0;
            }
            if (Transform* point = map->GetPointFromPath(_pathIndex, _spotIndex)) SetDestination(point->position());
        }
        if (_isAfraid) {
            // Cowers at the point; the destination just set stays, so it still walks on to the next one.
            SetState(States::Idle);
            if (_animator) _animator->SetFloat("IdleAnim", 7);
        }
    }

    if (_state == States::Follow && leader) Following(leader);
    // Cops watch only during play: on the home, win and lose screens they hold fire.
    if (_state == States::Patroling && GAME && GAME->state() == Game::States::Playing) Watching(leader);
}

void AIController::ExtraRotation() {
    // From the agent's foot point (the object may float above the mesh by the base offset) to its next
    // corner; without a path both are the same point and the figure keeps its facing.
    Vector3 dir = _agent->steeringTarget() - (_t->position() - Vector3::up() * _agent->baseOffset());
    if (dir.x * dir.x + dir.z * dir.z < 1e-8f) return;
    _t->SetRotation(
        Quaternion::Slerp(_t->rotation(), Quaternion::LookRotation(dir), EXTRA_ROTATION * Time::fixedDeltaTime));
}

void AIController::Following(Controller* leader) {
    Transform* lt = leader->transform();
    Vector3 destination;
    if (leader->IsBusy()) {
        // The leader climbs: wait below it.
        destination = {lt->position().x, _t->position().y, lt->position().z};
    } else {
        destination = lt->position() + _randomOffset;
        if (leader->IsMoving()) destination += lt->forward() * 3.0f;
    }
    SetDestination(destination);
    StepTowardIfOutOfReach(leader);
}

void AIController::StepTowardIfOutOfReach(Controller* leader) {
    // The agent keeps to the mesh and off the walls: a leader up on a wall, down from one or beyond
    // one is out of its reach. Once the follower has come as near as its way goes, it leaves its agent
    // and runs on toward the leader for a moment: into the wall in front of it, which it then climbs,
    // or off the ledge it stands on, where its ledge jump takes over.
    if (!_controller || !_pathPartial || _agent->velocity().Magnitude() > 0.2f) return;
    // A leader in the air (a hop, a fall, a flight) is not up anywhere yet.
    if (leader->IsFalling() && !leader->IsBusy()) return;
    const Vector3 to = leader->transform()->position() - _t->position();
    Vector3 flat(to.x, 0, to.z);
    if (flat.SqrMagnitude() < 1e-6f || (flat.Magnitude() > 10.0f && to.y > -1.0f)) return;
    // The way was cut short by where the follower's spot near the leader fell; the leader itself may
    // still be reachable.
    NavMeshPath& path = ScratchPath();
    if (_agent->CalculatePath(leader->transform()->position(), path) && path.status() == NavMeshPathStatus::PathComplete)
        return;
    Rigidbody* body = _controller->body();
    if (!body) return;
    // The body leaves the agent first and is turned as a free body: a turn while the agent still held
    // it would carry on as a spin.
    Stop();
    flat = flat.Normalized();
    body->SetIsKinematic(false);
    body->SetRotation(Quaternion::LookRotation(flat));
    body->SetAngularVelocity(Vector3::zero());
    const float until = Now() + 0.5f;
    ScheduleEachFrame([this, flat, until] {
        Rigidbody* b = _controller ? _controller->body() : nullptr;
        if (!b) return false;
        if (_controller->IsBusy() || _controller->IsFalling()) return false;  // climbing, or over the edge
        if (IsDown()) return false;  // knocked down: the ragdoll has the body
        if (Now() > until) {
            LaunchAI(0.25f);  // nothing in the way to climb: walk on
            return false;
        }
        b->SetVelocity(flat * RUN_SPEED + Vector3(0, b->velocity().y, 0));
        return true;
    });
}

void AIController::Watching(Controller* leader) {
    const float now = Now();
    if (!_target) {
        if (_attackTimer < now) {
            Map* map = GAME ? GAME->map() : nullptr;
            _target = map ? map->GetClosestInfected(_t.get()) : nullptr;
            _attackTimer = now + _attackCooldown;
        }
        return;
    }
    // Distances are measured from the gun's muzzle (from the cop itself if it carries none).
    const Vector3 targetPosition = _target->transform()->position();
    const Transform* muzzle = _shootingBehaviour && _shootingBehaviour->shotSpot ? _shootingBehaviour->shotSpot.get() : _t.get();
    if (Vector3::Distance(muzzle->position(), targetPosition) > 1.5f * SHOOTING_DISTANCE) {
        _target = leader;
        return;
    }
    const Vector3 look = targetPosition - _t->position();
    if (look.SqrMagnitude() > 1e-8f)
        _t->SetRotation(
            Quaternion::Slerp(_t->rotation(), Quaternion::LookRotation(look), ROTATION_SPEED * Time::fixedDeltaTime));
    // The clip fires the gun through its Shoot event; while the gun is ready the clip restarts here.
    if (_animator && _shootingBehaviour && _shootingBehaviour->GetCanShoot())
        _animator->Play("Attack", 0, Random::Range(0.0f, 0.5f));
    if (!_target->isAlive) SetCop();
}

// ---- followers' prey -------------------------------------------------------------------------------------

void AIController::SeekTarget() {
    const float r = PLAYER->GetRange();
    Controller* leader = PLAYER->GetLeader();
    if (leader && Vector3::Distance(_t->position(), leader->transform()->position()) < 4 * r) {
        GetTarget(2 * r);
        if (_target && !_target->isInfected && _target->isAlive) {
            SetState(States::None);
            SetState(States::Hunt);
            return;
        }
    }
    _target = nullptr;
    SetState(States::Follow);
}

void AIController::GetTarget(float range) {
    const float now = Now();
    if (_attackTimer >= now) return;
    Map* map = GAME ? GAME->map() : nullptr;
    Transform* owner = _controller ? _controller->transform() : _t.get();  // the figure's own root
    _target = map ? map->GetClosestEnemyNotInfected(owner) : nullptr;
    if (_target && Vector3::Distance(_t->position(), _target->transform()->position()) > range) _target = nullptr;
    _attackTimer = now + _attackCooldown;
}

void AIController::Hunting() {
    if (!_target) return;
    if (ReachedTarget()) {
        if (_animator) {
            _animator->SetFloat("AttackAnim", Random::Range(0.0f, 1.0f));
            _animator->SetTrigger("Attack");
        }
        Unit* prey = _target.get();
        _target = nullptr;
        prey->Die(nullptr);
        SetState(States::Follow);
        if (HLMANAGER && HLMANAGER->soundManager)
            HLMANAGER->soundManager->PlayRandomEffectInFolder(GameUtils::SoundManager::EffectFolder::ZombieCrunches, 1, 1,
                                                              _t->gameObject(), 5, false,
                                                              std::to_string(GetInstanceID()), 0.03f);
        return;
    }
    SetDestination(_target->transform()->position());
}

}  // namespace Hollin
