#pragma once
// The navigation system of the engine loop: holds the active scene's navigation mesh and the crowd
// of NavMeshAgent components on it, and moves the agents' objects once per physics step.
//
// Each step, before the physics step (so bodies move to where their agents went):
//  1. Agents pick up what game code did since the last step: changed settings, a destination set
//     through the reflected field, and a transform moved by someone else, which warps the agent
//     there (or takes it off the mesh when no mesh is near) and re-plans its path.
//  2. The crowd advances: paths, avoidance, arrival.
//  3. Each agent on the mesh moves its object: its dynamic body by velocity, otherwise the Transform's
//     position (lifted by baseOffset); and, turning at most angularSpeed degrees per second, the
//     rotation to face its horizontal velocity.
//
// Sharing motion with a Rigidbody on the same object:
//  - While the agent is enabled and on the mesh it drives. A dynamic body stays dynamic: the agent
//    gives it, before the physics step, the velocity that takes it where the crowd moved the agent
//    (and keeps it at the mesh surface's height), and after the step the agent walks on from where
//    the body really got to. So driven figures collide with cars, debris and one another as bodies of
//    their mass do: a push moves the agent, a wall or a heavier body holds it back. A kinematic body
//    (a template's state before play) follows the transform the agent writes.
//  - While the agent is disabled (a jump, a ragdoll, a knock-back) the body alone moves the object.
//  - Re-enabling the agent places it at the mesh point nearest its object (within 3 units) and moves
//    the object there; with no mesh that near, the agent stays off the mesh and the body keeps driving.
#include <memory>
#include <vector>

#include "platform/navigation/NavCrowd.h"
#include "platform/navigation/NavMeshData.h"
#include "platform/scene/Engine.h"

namespace platform {

class NavMeshAgent;
class NavMeshObstacle;
class Rigidbody;

class NavigationSystem : public EngineSystem {
public:
    NavigationSystem();
    ~NavigationSystem() override;

    // The current engine's navigation system, added to it on first use. Fails without a running Engine.
    static NavigationSystem& Instance();
    // The current engine's navigation system if it has one.
    static NavigationSystem* Find();

    int order() const override { return -200; }  // before the physics step (-100)
    void FixedStep(float dt) override;

    // Installs the active mesh (null removes it). Every enabled agent is placed anew on it, and those
    // that were going somewhere re-plan to the same destination.
    void SetMesh(std::shared_ptr<const NavMeshData> mesh);
    const std::shared_ptr<const NavMeshData>& mesh() const { return mesh_; }
    // Null while there is no mesh.
    NavCrowd* crowd() { return crowd_.get(); }
    const NavCrowd* crowd() const { return crowd_.get(); }
    // Applies to crowds made from now on (the next SetMesh).
    void SetCrowdSettings(const NavCrowd::Settings& settings) { crowdSettings_ = settings; }

    // ---- used by NavMeshAgent
    void Register(NavMeshAgent* agent);
    void Unregister(NavMeshAgent* agent);
    // For an agent being destroyed without lifecycle calls: forgets it without touching its object.
    void Forget(NavMeshAgent* agent);
    size_t agentCount() const { return agents_.size(); }
    // ---- used by NavMeshObstacle
    void Register(NavMeshObstacle* obstacle);
    void Unregister(NavMeshObstacle* obstacle);
    void Forget(NavMeshObstacle* obstacle);

private:
    friend class NavMeshAgent;
    void Attach(NavMeshAgent* agent);  // gives the agent a crowd agent where its object stands
    void Detach(NavMeshAgent* agent);
    // Hands the object's motion to the agent (true) or back to its Rigidbody (false).
    void Drive(NavMeshAgent* agent, bool drive);
    // The agent's Rigidbody when it is simulated and dynamic: the agent moves it by velocity.
    static Rigidbody* DynamicBody(NavMeshAgent* agent);
    void SteerBody(NavMeshAgent* agent, Rigidbody* body, float dt);

    std::shared_ptr<const NavMeshData> mesh_;
    std::unique_ptr<NavCrowd> crowd_;
    NavCrowd::Settings crowdSettings_;
    std::vector<NavMeshAgent*> agents_;
    std::vector<NavMeshObstacle*> obstacles_;
    void Attach(NavMeshObstacle* obstacle);
    void PlaceObstacles();
};

}  // namespace platform
