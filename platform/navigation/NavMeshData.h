#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/Vector3.h"
#include "platform/navigation/NavMeshAreas.h"
#include "platform/navigation/NavMeshBuildSettings.h"
#include "platform/navigation/NavMeshHit.h"
#include "platform/navigation/NavMeshPath.h"

namespace platform {

// A baked navigation mesh (made by NavMeshBaker, or read back from its serialised form) and the
// queries on it.
//
// Queries reuse one search state per mesh, so a mesh is queried from one thread at a time.
class NavMeshData : public std::enable_shared_from_this<NavMeshData> {
public:
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    const NavMeshBuildSettings& settings() const;
    // Hash of the geometry and settings the mesh was baked from (the cache key).
    std::uint64_t sourceHash() const;
    int tileCount() const;
    int polygonCount() const;
    Vector3 boundsMin() const;
    Vector3 boundsMax() const;
    // How far (half extents) the ends of CalculatePath may lie from the mesh and still count as on it:
    // twice the agent radius (at least 1) sideways, the agent height up or down.
    Vector3 queryExtents() const;

    // The point of the mesh nearest to `sourcePosition` within `maxDistance`, on the areas in
    // `areaMask`. False, with hit.hit false, when there is none.
    bool SamplePosition(const Vector3& sourcePosition, NavMeshHit& hit, float maxDistance,
                        int areaMask = kNavMeshAllAreas) const;

    // Computes a path from `from` to `to` over the areas in `areaMask`. True for a complete or a
    // partial path; false (status PathInvalid, no corners) when either end is off the mesh.
    bool CalculatePath(const Vector3& from, const Vector3& to, int areaMask, NavMeshPath& path) const;

    // The mesh as bytes (settings, source hash and tiles), read back by Deserialize on the same kind of
    // machine and the same build of the navigation library.
    std::vector<std::uint8_t> Serialize() const;
    // Null with `error` set when the bytes are not a mesh this build can read.
    static std::shared_ptr<NavMeshData> Deserialize(std::span<const std::uint8_t> bytes, std::string* error);

    // The Detour objects behind the mesh; defined in detail/NavMeshDataImpl.h, which only the
    // navigation module itself (and its benchmarks) include.
    struct Impl;
    Impl& impl() const { return *impl_; }

private:
    friend class NavMeshBaker;
    explicit NavMeshData(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
