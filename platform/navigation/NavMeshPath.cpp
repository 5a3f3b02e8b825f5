#include "platform/navigation/NavMeshPath.h"

#include "platform/navigation/NavMeshData.h"
#include "platform/navigation/detail/NavMeshDataImpl.h"

namespace platform {

const std::vector<Vector3>& NavMeshPath::corners() const {
    if (pending_.expired()) return corners_;
    // The path was computed on a mesh that is still there (a path outliving its mesh keeps no corners).
    const std::shared_ptr<const NavMeshData> mesh = pending_.lock();
    pending_.reset();
    if (mesh) mesh->impl().StraightCorners(&from_.x, &to_.x, polygons_, corners_);
    return corners_;
}

void NavMeshPath::ClearCorners() {
    status_ = NavMeshPathStatus::PathInvalid;
    corners_.clear();
    polygons_.clear();
    meshSerial_ = 0;
    pending_.reset();
}

}  // namespace platform
