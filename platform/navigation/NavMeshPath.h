#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Vector3.h"

namespace platform {

class NavMeshData;

enum class NavMeshPathStatus {
    PathComplete,  // reaches the requested end
    PathPartial,   // the end cannot be reached; the path ends at the reachable point closest to it
    PathInvalid,   // no path: an end is off the mesh, or nothing was computed yet
};

// A path computed on a navigation mesh: its status and the corners of the straightened route, from
// the start (projected onto the mesh) to the end. A partial path ends at its last corner, the
// reachable point nearest the requested end.
//
// The path also remembers the mesh polygons it runs through, so an agent given this path follows
// exactly that route without searching again. That route is only meaningful on the mesh that
// computed it.
//
// The corners are straightened when first asked for: an agent given the path follows its polygons
// and needs only its end, so a path computed for an agent never pays for them. (A path whose mesh is
// gone before they were asked for has none.)
class NavMeshPath {
public:
    NavMeshPathStatus status() const { return status_; }
    const std::vector<Vector3>& corners() const;
    // Empties the path (status PathInvalid).
    void ClearCorners();

private:
    friend class NavMeshData;
    friend class NavCrowd;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    mutable std::vector<Vector3> corners_;
    std::vector<std::uint32_t> polygons_;  // the route, start polygon first
    std::uint64_t meshSerial_ = 0;         // which mesh the polygons belong to
    // Until the corners are straightened: the mesh and the ends the route was searched between.
    mutable std::weak_ptr<const NavMeshData> pending_;
    Vector3 from_, to_;
    Vector3 end_;  // the last corner (on the last polygon)
};

}  // namespace platform
