#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

namespace platform {

// How a navigation mesh is voxelised and which agent it is carved for. Lengths are world units.
//
// The defaults suit the game's people and zombies: a thin agent (radius 0.35) so hordes fit down
// streets, 2 units tall, stepping over curbs up to 0.5 and walking slopes up to 45 degrees. With cells
// of 0.15 a street two units wide stays open while every wall, however thin, blocks.
struct NavMeshBuildSettings {
    float agentRadius = 0.35f;   // walls are pushed back by this much (rounded up to whole cells)
    float agentHeight = 2.0f;    // minimum clearance under ceilings
    float agentSlope = 45.0f;    // steepest walkable slope, degrees, in [0, 90)
    float agentClimb = 0.5f;     // highest step the agent walks up or down
    float voxelSize = 0.15f;     // horizontal cell size
    float voxelHeight = 0.05f;   // vertical cell size: the mesh lies up to this much above the surface
    int tileSize = 64;           // cells along a tile side; tiles bake in parallel
    float minRegionArea = 2.0f;  // isolated walkable patches smaller than this (square units) are dropped

    // Every field once, with its name, in the order of the stored form. The bake's cache key, the
    // cache file's writer and its reader all walk this list (through SettingsBytes and
    // ReadSettingsBytes), so a field added here is hashed, stored and read back with no other edit.
    // `Self` is the settings type, const or not.
    template <class Self, class Visit>
    static void ForEachField(Self& s, Visit&& visit) {
        visit("agentRadius", s.agentRadius);
        visit("agentHeight", s.agentHeight);
        visit("agentSlope", s.agentSlope);
        visit("agentClimb", s.agentClimb);
        visit("voxelSize", s.voxelSize);
        visit("voxelHeight", s.voxelHeight);
        visit("tileSize", s.tileSize);
        visit("minRegionArea", s.minRegionArea);
    }

    // Empty when the settings can be baked; otherwise what is wrong, naming the field.
    std::string Problem() const;
};

namespace detail {
// The stored width of a settings field: floats as 4 bytes, ints as 32-bit, whatever the machine.
template <class T>
using SettingsFieldStorage = std::conditional_t<std::is_floating_point_v<T>, float, std::int32_t>;
}  // namespace detail

// The settings as bytes, field by field in ForEachField order: the form hashed into the cache key
// and written into a cache file. `S` is NavMeshBuildSettings or a type with the same ForEachField.
template <class S>
void SettingsBytes(const S& s, std::vector<std::uint8_t>& out) {
    S::ForEachField(s, [&](const char*, const auto& v) {
        static_assert(std::is_arithmetic_v<std::decay_t<decltype(v)>>, "settings fields are numbers");
        const auto stored = static_cast<detail::SettingsFieldStorage<std::decay_t<decltype(v)>>>(v);
        const auto* p = reinterpret_cast<const std::uint8_t*>(&stored);
        out.insert(out.end(), p, p + sizeof stored);
    });
}

// Reads back what SettingsBytes wrote, from `bytes` at `pos` (advanced past it). False, with `s`
// partly filled, when the bytes end first.
template <class S>
bool ReadSettingsBytes(std::span<const std::uint8_t> bytes, std::size_t& pos, S& s) {
    bool ok = true;
    S::ForEachField(s, [&](const char*, auto& v) {
        detail::SettingsFieldStorage<std::decay_t<decltype(v)>> stored{};
        if (!ok || bytes.size() - pos < sizeof stored) {
            ok = false;
            return;
        }
        std::memcpy(&stored, bytes.data() + pos, sizeof stored);
        pos += sizeof stored;
        v = static_cast<std::decay_t<decltype(v)>>(stored);
    });
    return ok;
}

}  // namespace platform
