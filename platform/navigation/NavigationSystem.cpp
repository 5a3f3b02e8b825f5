#include "platform/navigation/NavigationSystem.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/navigation/NavMeshObstacle.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace platform {

namespace {

// How far an agent being enabled looks for the mesh to stand on.
constexpr float kPlacementReach = 3.0f;
// Below this speed an agent keeps its heading.
constexpr float kTurnMinSpeed = 0.1f;
// How far a dynamic body may get from its agent in one step (pushed, knocked) and still be followed
// along the mesh; farther, it was placed anew and the agent is warped there.
constexpr float kFollowReach = 1.0f;
// Units per second at which a body pushed off the mesh walks back onto it, over its agent's velocity.
constexpr float kReturnSpeed = 2.0f;
// The vertical speed a driven body may take to keep to the mesh surface (ramps, steps).
constexpr float kMaxClimbSpeed = 10.0f;

std::string Owner(const NavMeshAgent* a) { return "'" + a->transform()->GetPath() + "'"; }

// Runs a crowd call for an agent, naming the agent's object in any error about its settings.
template <class F>
auto ForAgent(const NavMeshAgent* a, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::invalid_argument& e) {
        throw std::invalid_argument("NavMeshAgent on " + Owner(a) + ": " + e.what());
    }
}

}  // namespace

NavigationSystem::NavigationSystem() = default;

NavigationSystem::~NavigationSystem() {
    // The crowd goes with the system; the components outlive it only until the scene is torn down.
    for (NavMeshAgent* a : agents_) {
        a->system_ = nullptr;
        a->id_ = {};
        a->driving_ = false;
    }
    for (NavMeshObstacle* o : obstacles_) {
        o->system_ = nullptr;
        o->id_ = {};
    }
}

NavigationSystem& NavigationSystem::Instance() {
    Engine* engine = Engine::Current();
    if (!engine) throw std::runtime_error("NavigationSystem: there is no running Engine");
    if (auto* s = engine->GetSystem<NavigationSystem>()) return *s;
    return *static_cast<NavigationSystem*>(engine->AddSystem(std::make_unique<NavigationSystem>()));
}

NavigationSystem* NavigationSystem::Find() {
    Engine* engine = Engine::Current();
    return engine ? engine->GetSystem<NavigationSystem>() : nullptr;
}

void NavigationSystem::SetMesh(std::shared_ptr<const NavMeshData> mesh) {
    for (NavMeshAgent* a : agents_) Detach(a);
    for (NavMeshObstacle* o : obstacles_) o->id_ = {};
    crowd_.reset();
    mesh_ = std::move(mesh);
    if (!mesh_) return;
    crowd_ = std::make_unique<NavCrowd>(mesh_, crowdSettings_);
    for (NavMeshAgent* a : agents_) Attach(a);
    for (NavMeshObstacle* o : obstacles_) Attach(o);
}

void NavigationSystem::Register(NavMeshAgent* agent) {
    if (agent->system_ == this) return;
    agents_.push_back(agent);
    agent->system_ = this;
    if (crowd_) Attach(agent);
}

void NavigationSystem::Unregister(NavMeshAgent* agent) {
    if (agent->system_ != this) return;
    Detach(agent);
    agents_.erase(std::remove(agents_.begin(), agents_.end(), agent), agents_.end());
    agent->system_ = nullptr;
}

void NavigationSystem::Forget(NavMeshAgent* agent) {
    if (agent->system_ != this) return;
    if (agent->id_ && crowd_) crowd_->RemoveAgent(agent->id_);
    agent->id_ = {};
    agents_.erase(std::remove(agents_.begin(), agents_.end(), agent), agents_.end());
    agent->system_ = nullptr;
}

void NavigationSystem::Register(NavMeshObstacle* o) {
    if (o->system_ == this) return;
    obstacles_.push_back(o);
    o->system_ = this;
    if (crowd_) Attach(o);
}

void NavigationSystem::Unregister(NavMeshObstacle* o) { Forget(o); }

void NavigationSystem::Forget(NavMeshObstacle* o) {
    if (o->system_ != this) return;
    if (o->id_ && crowd_) crowd_->RemoveAgent(o->id_);
    o->id_ = {};
    obstacles_.erase(std::remove(obstacles_.begin(), obstacles_.end(), o), obstacles_.end());
    o->system_ = nullptr;
}

void NavigationSystem::Attach(NavMeshObstacle* o) {
    o->id_ = crowd_->AddObstacle(o->transform()->position(), o->worldRadius(), o->worldHeight());
}

void NavigationSystem::PlaceObstacles() {
    for (NavMeshObstacle* o : obstacles_) {
        if (!o->id_) continue;
        const Rigidbody* rb = o->GetComponent<Rigidbody>();
        const Vector3 v = rb && !rb->isKinematic() ? rb->velocity() : Vector3::zero();
        crowd_->MoveObstacle(o->id_, o->transform()->position(), v, o->worldRadius());
    }
}

void NavigationSystem::Attach(NavMeshAgent* a) {
    const Vector3 foot = a->FootPosition();
    a->id_ = ForAgent(a, [&] { return crowd_->AddAgent(foot, a->Params()); });
    NavMeshHit hit;
    if (!crowd_->isOnNavMesh(a->id_) && mesh_->SamplePosition(foot, hit, kPlacementReach))
        crowd_->Warp(a->id_, hit.position);
    a->requested_ = a->destination_;
    Transform* t = a->transform();
    if (crowd_->isOnNavMesh(a->id_)) {
        a->warnedOffMesh_ = false;
        if (a->updatePosition_) t->SetPosition(crowd_->position(a->id_) + Vector3::up() * a->baseOffset_);
        Drive(a, true);
        // Re-plan to where it was going before it was disabled or the mesh changed.
        if (a->goingSomewhere_) crowd_->SetDestination(a->id_, a->destination_);
    } else if (!a->warnedOffMesh_) {
        a->warnedOffMesh_ = true;
        Log::Warning("NavMeshAgent on " + Owner(a) + ": no navigation mesh within " + std::to_string(kPlacementReach) +
                     " of (" + std::to_string(foot.x) + ", " + std::to_string(foot.y) + ", " + std::to_string(foot.z) +
                     "); the agent stays off the mesh");
    }
    a->seenChange_ = t->changeCount();
}

void NavigationSystem::Detach(NavMeshAgent* a) {
    if (a->id_ && crowd_) crowd_->RemoveAgent(a->id_);
    a->id_ = {};
    Drive(a, false);
}

void NavigationSystem::Drive(NavMeshAgent* a, bool drive) { a->driving_ = drive; }

Rigidbody* NavigationSystem::DynamicBody(NavMeshAgent* a) {
    Rigidbody* rb = a->GetComponent<Rigidbody>();
    return rb && rb->isActiveAndEnabled() && !rb->isKinematic() ? rb : nullptr;
}

void NavigationSystem::SteerBody(NavMeshAgent* a, Rigidbody* rb, float dt) {
    const Vector3 at = rb->position();
    const Vector3 goal = crowd_->position(a->id_) + Vector3::up() * a->baseOffset_;
    const Vector3 v = crowd_->velocity(a->id_);
    // The crowd's velocity took the agent to `goal` from where the body stood; a body pushed off the
    // mesh (against a wall, by a car) walks back onto it, no faster than kReturnSpeed.
    Vector3 back = (goal - at) / dt - Vector3(v.x, 0, v.z);
    back.y = 0;
    if (back.SqrMagnitude() > kReturnSpeed * kReturnSpeed) back = back.Normalized() * kReturnSpeed;
    // Height: the body keeps to the mesh surface under it. The step adds gravity before it moves the
    // body, so the drive adds back what gravity will take.
    float up = (goal.y - at.y) / dt - Physics::gravity().y * dt;
    up = std::clamp(up, -kMaxClimbSpeed, kMaxClimbSpeed);
    rb->SetVelocity({v.x + back.x, up, v.z + back.z});
}

void NavigationSystem::FixedStep(float dt) {
    if (!crowd_) return;
    PlaceObstacles();
    for (NavMeshAgent* a : agents_) {
        if (!a->id_) continue;
        Transform* t = a->transform();
        Rigidbody* body = a->driving_ && a->updatePosition_ ? DynamicBody(a) : nullptr;
        if (body && crowd_->Follow(a->id_, a->FootPosition(), body->velocity(), kFollowReach)) {
            // The simulation moved the body (its own step, contacts, pushes): the agent walks on from there.
            a->seenChange_ = t->changeCount();
        } else if (a->updatePosition_ && t->changeCount() != a->seenChange_) {
            // Placed anew by someone else (game code, or the body while off the mesh): follow it there.
            // A turn alone (game code facing a target) leaves the agent's motion as it is.
            const Vector3 foot = a->FootPosition();
            if ((foot - crowd_->position(a->id_)).SqrMagnitude() > 1e-8f) {
                if (!crowd_->Warp(a->id_, foot)) {
                    crowd_->RemoveAgent(a->id_);
                    a->id_ = ForAgent(a, [&] { return crowd_->AddAgent(foot, a->Params()); });
                }
                if (a->goingSomewhere_ && crowd_->isOnNavMesh(a->id_)) crowd_->SetDestination(a->id_, a->destination_);
            }
            a->seenChange_ = t->changeCount();
        }
        const NavAgentParams p = a->Params();
        if (!(p == crowd_->params(a->id_))) ForAgent(a, [&] { crowd_->SetParams(a->id_, p); });
        crowd_->SetStopped(a->id_, a->isStopped_);
        if (a->destination_ != a->requested_) {
            // The destination field was set directly: same as SetDestination.
            a->requested_ = a->destination_;
            if (crowd_->SetDestination(a->id_, a->destination_)) a->goingSomewhere_ = true;
        }
    }

    crowd_->Update(dt);

    for (NavMeshAgent* a : agents_) {
        if (!a->id_) continue;
        const bool onMesh = crowd_->isOnNavMesh(a->id_);
        Drive(a, onMesh);
        if (!onMesh) continue;
        Transform* t = a->transform();
        if (a->updatePosition_) {
            if (Rigidbody* body = DynamicBody(a)) SteerBody(a, body, dt);
            else t->SetPosition(crowd_->position(a->id_) + Vector3::up() * a->baseOffset_);
        }
        if (a->updateRotation_) {
            Vector3 v = crowd_->velocity(a->id_);
            v.y = 0;
            if (v.SqrMagnitude() > kTurnMinSpeed * kTurnMinSpeed)
                t->SetRotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(v),
                                                         a->angularSpeed_ * dt));
        }
        a->seenChange_ = t->changeCount();
    }
}

}  // namespace platform
