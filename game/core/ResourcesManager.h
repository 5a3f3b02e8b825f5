#pragma once
#include <string>
#include <vector>

#include "gameutils/AResourcesManager.h"
#include "gameutils/Dictionary.h"
#include "platform/render/Material.h"

namespace Hollin {

class Map;

// The game's loader: every map template at start, the map for the stored level, and the templates and
// materials the designer registered under names.
class ResourcesManager : public GameUtils::AResourcesManager {
    PLATFORM_REFLECT(ResourcesManager, GameUtils::AResourcesManager)
public:
    std::vector<GameUtils::Dictionary<platform::Ref<platform::GameObject>>> prefabs;
    std::vector<GameUtils::Dictionary<platform::Ref<platform::Material>>> materials;

    void Awake() override;

    // The template for the stored level; past the last map, a random one, drawn anew at every call.
    Map* GetMap();
    // The element of the first pair named exactly `name`; nothing (and an error in the log) otherwise.
    platform::GameObject* GetPrefab(const std::string& name) const;
    // The same lookup among the materials.
    platform::Material* GetMaterial(const std::string& name) const;
    // The main colour of that material; white (and an error in the log) when no material has the name.
    platform::Color GetColor(const std::string& name) const;
    size_t mapCount() const { return _maps.size(); }

private:
    std::vector<platform::Ref<Map>> _maps;
};

}  // namespace Hollin
