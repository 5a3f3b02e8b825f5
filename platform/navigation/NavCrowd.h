#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Handle.h"
#include "platform/core/Vector3.h"
#include "platform/navigation/NavMeshData.h"
#include "platform/navigation/NavMeshPath.h"

namespace platform {

// An agent of a crowd (see Handle: an id of a removed agent stays invalid even when its slot is
// reused; a default id is invalid).
using NavAgentId = Handle<struct NavAgentTag>;

// Movement parameters of one agent (world units and seconds).
struct NavAgentParams {
    float radius = 0.35f;
    float height = 2.0f;
    float speed = 3.5f;          // top speed
    float acceleration = 8.0f;   // how fast the velocity may change, also when braking
    float stoppingDistance = 0;  // the agent stops this far (along its path) from the end
    // Brake ahead of the end so the agent comes to rest at the stopping distance; without it the
    // agent runs at full speed until it is within the stopping distance and overshoots a little.
    bool autoBraking = true;

    friend bool operator==(const NavAgentParams&, const NavAgentParams&) = default;
};

// The agents moving over one navigation mesh, with DetourCrowd's steering: path corridors, local
// obstacle avoidance between agents and against walls, and collision resolution between agents.
//
// Arrival: an agent arrives when its remaining distance is within the stopping distance (at least
// 5 cm), or when it reaches an agent that has already arrived at the same end (touching it), or when
// it has been held back for half a second beside such an agent, or near the end by others bound
// there, or when it touches an obstacle that stands beside its end. So a horde sent to one point
// settles around it, shoulder to shoulder, instead of all pressing on the centre; no two agents
// overlap, even in a packed group. An arrived agent keeps its path and stands; pushed well away
// from its group it walks back. A new destination more than a radius away from the old end starts it
// walking again.
//
// Paths for SetDestination are searched during Update, up to `pathsPerUpdate` per call in request
// order (pathPending until then); SetPath installs a path from CalculatePath at once.
//
// Bad input (an invalid or stale agent id, a position that is not finite, negative sizes) throws
// std::invalid_argument naming the call and the problem.
class NavCrowd {
public:
    struct Settings {
        int capacity = 128;          // agents before the crowd grows (growing keeps every agent's state)
        float maxAgentRadius = 0.6f; // grown too when a larger agent is added
        int pathsPerUpdate = 256;    // path searches per Update for SetDestination requests
    };

    explicit NavCrowd(std::shared_ptr<const NavMeshData> mesh);
    NavCrowd(std::shared_ptr<const NavMeshData> mesh, const Settings& settings);
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    const NavMeshData& mesh() const;
    const std::shared_ptr<const NavMeshData>& meshPtr() const;
    int agentCount() const;

    // ---- agents
    // Places the agent at the mesh point nearest `position` (within the mesh's query extents). When
    // there is none the agent is off the mesh: it stands where it was put until warped onto the mesh.
    NavAgentId AddAgent(const Vector3& position, const NavAgentParams& params = {});
    void RemoveAgent(NavAgentId agent);
    bool IsValid(NavAgentId agent) const;
    // An obstacle: an agent of the crowd that never walks and is never pushed. The others steer round
    // it and are pushed off it in full, and one whose end lies beside it arrives there (see Arrival):
    // a body that is not an agent (the player's figure) keeps the crowd from running into it.
    // Placed like AddAgent; removed with RemoveAgent.
    NavAgentId AddObstacle(const Vector3& position, float radius, float height);
    // Puts the obstacle at the mesh point nearest `position` (along the surface from where it stood
    // when that is near), moving at `velocity`, with `radius` (> 0).
    void MoveObstacle(NavAgentId obstacle, const Vector3& position, const Vector3& velocity, float radius);
    bool isObstacle(NavAgentId agent) const;

    const NavAgentParams& params(NavAgentId agent) const;
    void SetParams(NavAgentId agent, const NavAgentParams& params);

    // ---- movement requests
    // Requests a path to the mesh point nearest `destination` (searched up to 4 units sideways and
    // twice the agent height up or down). False, with nothing changed, when the agent is off the
    // mesh or no mesh point is near the destination.
    bool SetDestination(NavAgentId agent, const Vector3& destination);
    // Follows `path` (complete or partial). False when the path is invalid or from another mesh. A
    // path computed from elsewhere than where the agent now is is searched again to the same end.
    bool SetPath(NavAgentId agent, const NavMeshPath& path);
    // Drops the path; the agent brakes to a stop.
    void ResetPath(NavAgentId agent);
    // Moves the agent to the mesh point nearest `position` and drops its path. False, with the agent
    // unchanged, when no mesh point is near.
    bool Warp(NavAgentId agent, const Vector3& position);
    // The agent's body was moved by the simulation (pushed, blocked, sliding along something): moves the
    // agent along the mesh surface toward `position`, keeping its path, and takes `velocity` (its
    // horizontal part) as its own, so the next steering starts from how the body really moves. False,
    // with the agent unchanged, when `position` lies more than `reach` away from the agent.
    bool Follow(NavAgentId agent, const Vector3& position, const Vector3& velocity, float reach);
    // A stopped agent keeps its path but brakes to a stop; unstopping resumes along the path.
    void SetStopped(NavAgentId agent, bool stopped);

    // Advances every agent by dt seconds.
    void Update(float dt);

    // ---- state
    Vector3 position(NavAgentId agent) const;
    Vector3 velocity(NavAgentId agent) const;
    // The destination last requested (or the end of the path last set).
    Vector3 destination(NavAgentId agent) const;
    // The next corner the agent steers to; its position when it has no path.
    Vector3 steeringTarget(NavAgentId agent) const;
    // Along the path from the agent to its end; exact once the end is among the next four corners,
    // a lower bound before. Infinity while a path is pending, 0 without a path.
    float remainingDistance(NavAgentId agent) const;
    bool isStopped(NavAgentId agent) const;
    bool pathPending(NavAgentId agent) const;
    bool hasPath(NavAgentId agent) const;
    bool isOnNavMesh(NavAgentId agent) const;
    // True once the agent has come to its end (see Arrival above), until it gets a new one.
    bool hasArrived(NavAgentId agent) const;
    NavMeshPathStatus pathStatus(NavAgentId agent) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
