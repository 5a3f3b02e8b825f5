#include "game/core/ResourcesManager.h"

#include "game/level/Map.h"
#include "game/core/DataManager.h"
#include "platform/assets/ContentFile.h"
#include "platform/assets/Resources.h"
#include "gameutils/DictionaryCodec.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using namespace platform;

// Its slot in the game's registry.
static const HLBehaviour::RegistrySlot<ResourcesManager> registrySlot(HLBehaviour::RESOURCESMANAGER);

PLATFORM_DEFINE_TYPE(ResourcesManager)
void ResourcesManager::Reflect(TypeBuilder<ResourcesManager>& t) {
    t.Field("prefabs", &ResourcesManager::prefabs)
        .Field("materials", &ResourcesManager::materials)
        .Field("_maps", &ResourcesManager::_maps);
}

void ResourcesManager::Awake() {
    AResourcesManager::Awake();
    _maps.clear();
    for (Map* m : LoadIterator<Map>("Maps/Map", 0)) _maps.emplace_back(m);
    // The series ends where a map is missing; a file there that is no map (a material, a scene, a
    // template without a Map) would end it in silence and lose every level after it.
    const std::string next = Resources::FullPath("Maps/Map" + std::to_string(_maps.size()));
    if (StatContentFile(next) == ContentFileState::Regular)
        throw AssetError(next, "", "not a map template (its root has no Map): the levels would stop before it");
}

Map* ResourcesManager::GetMap() {
    const int n = static_cast<int>(_maps.size());
    if (n == 0) {
        Log::Error("[ResourcesManager] no map template under Maps/Map");
        return nullptr;
    }
    int level = DATAMANAGER ? DATAMANAGER->GetLevel() : DataManager::DEFAULT_LEVEL;
    // A stored level below the first (a store edited by hand) plays the first map.
    int i = std::max(level - 1, 0);
    // With 5 maps, level 5 takes index 4; level 6 gives index 5 and falls through to the random
    // draw.
    if (i < n) return _maps[static_cast<size_t>(i)].get();
    return _maps[static_cast<size_t>(Random::Range(0, n))].get();
}

namespace {

// The element of the first pair named exactly `name` in a designer's table; nothing (and an error
// naming what was asked for) otherwise.
template <class T>
T* FindNamed(const std::vector<GameUtils::Dictionary<Ref<T>>>& table, const std::string& name, const char* kind) {
    for (const auto& p : table)
        if (p.name == name) return p.element.get();
    Log::Error(std::string("[ResourcesManager] no ") + kind + " named " + name);
    return nullptr;
}

}  // namespace

GameObject* ResourcesManager::GetPrefab(const std::string& name) const { return FindNamed(prefabs, name, "prefab"); }

Material* ResourcesManager::GetMaterial(const std::string& name) const {
    return FindNamed(materials, name, "material");
}

Color ResourcesManager::GetColor(const std::string& name) const {
    const Material* m = GetMaterial(name);
    return m ? m->color : Color::white();
}

}  // namespace Hollin
