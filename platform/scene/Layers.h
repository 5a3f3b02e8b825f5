#pragma once
#include <initializer_list>
#include <string>

namespace platform {

// The 32 object layers by name. Unnamed layers read as "".
class LayerMask {
public:
    static constexpr int kLayerCount = 32;
    static int NameToLayer(const std::string& name);  // -1 when no layer has that name
    static std::string LayerToName(int layer);
    static int GetMask(std::initializer_list<std::string> names);
    static void SetLayerName(int layer, const std::string& name);
};

}  // namespace platform
