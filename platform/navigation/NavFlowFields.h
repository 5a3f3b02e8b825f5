#pragma once
// Fields of shortest routes shared by many agents bound for the same place (a horde following its
// leader, hunters running down one prey), built once per physics step instead of one path search per
// agent per step.
//
// A field is a bounded Dijkstra search over the mesh's polygons from one root polygon: every polygon
// within kReach (along the mesh) knows its distance to the root and the neighbour one step nearer.
// The route from any such polygon to the root is read off the field; to another polygon near the
// root it runs up the field to where the two ways meet and down to that polygon.
//
// Fields are built when first asked for in a step:
//  - one for each source (the leader), whose field answers the paths to points near it;
//  - one for each end polygon asked for a second time in the step (a prey several hunters chase).
// A request no field answers (too far, off the field, an end the search cannot reach) is left to the
// ordinary path search, which also gives partial paths.
//
// A step allocates nothing once the first fields have been built.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/navigation/NavMeshData.h"
#include "platform/navigation/NavMeshPath.h"

namespace platform {

class NavFlowFields {
public:
    // Units along the mesh a field covers from its root.
    static constexpr float kReach = 40.0f;
    // An end this near a field's root (along the mesh) is answered by it.
    static constexpr float kNearRoot = 10.0f;
    // Fields built in one step at most.
    static constexpr int kMaxFields = 16;

    explicit NavFlowFields(std::shared_ptr<const NavMeshData> mesh);
    ~NavFlowFields();
    NavFlowFields(const NavFlowFields&) = delete;
    NavFlowFields& operator=(const NavFlowFields&) = delete;

    // Forgets the fields and requests of the last step; `sources` are the points whose fields are
    // built for this one (when first asked for).
    void BeginStep(const std::vector<Vector3>& sources);

    // A path from `from`, standing on polygon `startPolygon`, to the mesh point nearest `to`, read
    // from a field: true with `path` complete, false (path untouched) when no field answers.
    bool CalculatePath(std::uint32_t startPolygon, const Vector3& from, const Vector3& to, NavMeshPath& path);

    // What the fields did since the start (for benchmarks and tests).
    struct Counts {
        std::uint64_t built = 0, answered = 0, declined = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    Counts counts_;
};

}  // namespace platform
