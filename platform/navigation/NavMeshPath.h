#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Vector3.h"

namespace platform {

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
class NavMeshPath {
public:
    NavMeshPathStatus status() const { return status_; }
    const std::vector<Vector3>& corners() const { return corners_; }
    // Empties the path (status PathInvalid).
    void ClearCorners();

private:
    friend class NavMeshData;
    friend class NavCrowd;
    NavMeshPathStatus status_ = NavMeshPathStatus::PathInvalid;
    std::vector<Vector3> corners_;
    std::vector<std::uint32_t> polygons_;  // the route, start polygon first
    std::uint64_t meshSerial_ = 0;         // which mesh the polygons belong to
};

}  // namespace platform
