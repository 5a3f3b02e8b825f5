/*
 * Keeps serialised meshes on disk, one file per source hash, and reads them back. Load reports a
 * file it cannot use through a null result and a note, while Store throws when it cannot write.
 * Both get the path from FileFor, so a mesh is found again by the hash it carries.
 */
#include "platform/navigation/NavMeshCache.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <unistd.h>

namespace platform {

std::filesystem::path NavMeshCache::FileFor(std::uint64_t sourceHash) const {
    char name[40];
    // The hash is padded to 16 hex digits: 255 gives navmesh-00000000000000ff.bin, 28 characters,
    // which fits the buffer with its terminator.
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(sourceHash));
    return dir_ / name;
}

std::shared_ptr<NavMeshData> NavMeshCache::Load(std::uint64_t sourceHash, std::string* note) const {
    if (note) note->clear();
    const auto file = FileFor(sourceHash);
    std::error_code ec;
    // Passing ec makes a failed lookup count as no file instead of throwing.
    if (!std::filesystem::exists(file, ec)) return nullptr;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (note) *note = file.string() + ": cannot be opened";
        return nullptr;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string why;
    auto mesh = NavMeshData::Deserialize(bytes, &why);
    if (!mesh) {
        if (note) *note = file.string() + ": " + why;
        return nullptr;
    }
    // The name alone proves nothing: a file copied or renamed to this hash still carries its own,
    // and its mesh would belong to other geometry.
    if (mesh->sourceHash() != sourceHash) {
        if (note) *note = file.string() + ": holds a mesh of another source";
        return nullptr;
    }
    return mesh;
}

void NavMeshCache::Store(const NavMeshData& mesh) const {
    const auto file = FileFor(mesh.sourceHash());
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (ec) throw std::runtime_error("NavMeshCache: cannot create " + dir_.string() + ": " + ec.message());
    // Write beside the target, then rename over it: renames within a directory are atomic.
    // The temporary name is unique per process and thread, so parallel bakes of one map never collide.
    const auto tmp = std::filesystem::path(file.string() + ".tmp" + std::to_string(::getpid()) + "-" +
                                           std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())));
    const std::vector<std::uint8_t> bytes = mesh.Serialize();
    {
        // The inner block closes the stream before the rename below, so the file is complete when
        // it gets its final name.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("NavMeshCache: cannot write " + tmp.string() + ": " + std::strerror(errno));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            throw std::runtime_error("NavMeshCache: writing " + tmp.string() + " failed: " + std::strerror(errno));
        }
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        // A separate error code keeps the rename's failure in ec for the message.
        std::error_code ignored;
        std::filesystem::remove(tmp, ignored);
        throw std::runtime_error("NavMeshCache: cannot move " + tmp.string() + " to " + file.string() + ": " +
                                 ec.message());
    }
}

}  // namespace platform
