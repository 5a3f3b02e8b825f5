#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/navigation/NavMeshData.h"

namespace platform {

// A directory of baked meshes, one file per source hash ("navmesh-<hash>.bin").
class NavMeshCache {
public:
    explicit NavMeshCache(std::filesystem::path dir) : dir_(std::move(dir)) {}

    const std::filesystem::path& dir() const { return dir_; }
    std::filesystem::path FileFor(std::uint64_t sourceHash) const;

    // The mesh stored for `sourceHash`, or null: `note` is left empty when there is no file, and says
    // what is wrong with a file that exists but cannot be used.
    std::shared_ptr<NavMeshData> Load(std::uint64_t sourceHash, std::string* note) const;
    // Writes the mesh under its source hash, atomically (a reader never sees half a file).
    // Throws std::runtime_error naming the file when it cannot be written.
    void Store(const NavMeshData& mesh) const;

private:
    std::filesystem::path dir_;
};

}  // namespace platform
