/*
 * Translates between layer names and numbers through one table shared by the whole program, built
 * with its preset names on first use. A name given by SetLayerName affects later lookups and
 * masks, but not masks already computed.
 */
#include "platform/scene/Layers.h"

#include <array>

namespace platform {

namespace {
std::array<std::string, LayerMask::kLayerCount>& Names() {
    static std::array<std::string, LayerMask::kLayerCount> names = [] {
        std::array<std::string, LayerMask::kLayerCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[8] = "Ground";
        n[9] = "Zombie";
        n[10] = "Enemy";
        n[11] = "Ragdoll";
        n[12] = "Bullet";
        n[13] = "Wall";
        return n;
    }();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(const std::string& name) {
    // Unnamed slots hold an empty string, so without this test an empty name would match slot 3.
    if (name.empty()) return -1;
    auto& names = Names();
    for (int i = 0; i < kLayerCount; ++i)
        if (names[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    return layer >= 0 && layer < kLayerCount ? Names()[static_cast<size_t>(layer)] : std::string();
}

int LayerMask::GetMask(std::initializer_list<std::string> names) {
    int mask = 0;
    for (const auto& n : names) {
        int l = NameToLayer(n);
        // "Water" and "UI" give 16 | 32 = 48; unknown names add no bit and repeated ones change
        // nothing.
        if (l >= 0) mask |= 1 << l;
    }
    return mask;
}

void LayerMask::SetLayerName(int layer, const std::string& name) {
    if (layer >= 0 && layer < kLayerCount) Names()[static_cast<size_t>(layer)] = name;
}

}  // namespace platform
