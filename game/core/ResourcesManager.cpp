#include "game/core/ResourcesManager.h"

#include "game/level/Map.h"
#include "game/core/DataManager.h"
#include "gameutils/DictionaryCodec.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using namespace platform;

// Its slot in the game's registry.
static const HLBehaviour::RegistrySlot<ResourcesManager> registrySlot(HLBehaviour::RESOURCESMANAGER);

PLATFORM_DEFINE_TYPE(ResourcesManager)
void ResourcesManager::Reflect(TypeBuilder<ResourcesManager>& t) {
    t.Field("prefabs", &ResourcesManager::prefabs).Field("_maps", &ResourcesManager::_maps);
}

void ResourcesManager::Awake() {
    AResourcesManager::Awake();
    _maps.clear();
    for (Map* m : LoadIterator<Map>("Maps/Map", 0)) _maps.emplace_back(m);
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
    if (i < n) return _maps[static_cast<size_t>(i)].get();
    return _maps[static_cast<size_t>(Random::Range(0, n))].get();
}

GameObject* ResourcesManager::GetPrefab(const std::string& name) const {
    for (const auto& p : prefabs)
        if (p.name == name) return p.element.get();
    Log::Error("[ResourcesManager] no prefab named " + name);
    return nullptr;
}

}  // namespace Hollin
