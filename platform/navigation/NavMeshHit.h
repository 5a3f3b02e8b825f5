#pragma once
#include "platform/core/Vector3.h"

namespace platform {

// Result of a nearest-point query on a navigation mesh.
struct NavMeshHit {
    Vector3 position;     // the point found on the mesh (the query position when nothing was found)
    float distance = 0;   // from the query position to `position`; infinity when nothing was found
    int mask = 0;         // area bit of the polygon found, 0 when nothing was found
    bool hit = false;
};

}  // namespace platform
