#include "platform/navigation/NavigationSystem.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/Log.h"
#include "platform/navigation/NavMeshAgent.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace platform {

namespace {

// How far an agent being enabled looks for the mesh to stand on.
constexpr float kPlacementReach = 3.0f;
// Below this speed an agent keeps its heading.
constexpr float kTurnMinSpeed = 0.1f;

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
    crowd_.reset();
    mesh_ = std::move(mesh);
    if (!mesh_) return;
    crowd_ = std::make_unique<NavCrowd>(mesh_, crowdSettings_);
    for (NavMeshAgent* a : agents_) Attach(a);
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

void NavigationSystem::Drive(NavMeshAgent* a, bool drive) {
    Rigidbody* rb = a->GetComponent<Rigidbody>();
    if (drive) {
        // Checked on every step: a body added (or made dynamic) while the agent drives would fight it.
        a->driving_ = true;
        if (rb && !rb->isKinematic()) {
            rb->SetIsKinematic(true);
            a->madeKinematic_ = true;
        }
        return;
    }
    if (!a->driving_) return;
    a->driving_ = false;
    {
        // Give the body back the dynamic state the agent took, unless game code has decided otherwise since.
        if (a->madeKinematic_ && rb && rb->isKinematic()) rb->SetIsKinematic(false);
        a->madeKinematic_ = false;
    }
}

void NavigationSystem::FixedStep(float dt) {
    if (!crowd_) return;
    for (NavMeshAgent* a : agents_) {
        if (!a->id_) continue;
        Transform* t = a->transform();
        if (a->updatePosition_ && t->changeCount() != a->seenChange_) {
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
        if (a->updatePosition_) t->SetPosition(crowd_->position(a->id_) + Vector3::up() * a->baseOffset_);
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
