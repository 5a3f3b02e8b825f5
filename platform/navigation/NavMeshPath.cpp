#include "platform/navigation/NavMeshPath.h"

namespace platform {

void NavMeshPath::ClearCorners() {
    status_ = NavMeshPathStatus::PathInvalid;
    corners_.clear();
    polygons_.clear();
    meshSerial_ = 0;
}

}  // namespace platform
