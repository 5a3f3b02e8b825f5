#pragma once
#include <string>
#include <vector>

#include "game/bonuses/BonusManager.h"
#include "game/core/HLBehaviour.h"
#include "platform/core/Vector3.h"
#include "platform/navigation/NavMeshBaker.h"
#include "platform/scene/Transform.h"

namespace platform {
class GameObject;
}

namespace Hollin {

class Unit;

// One level: its geometry, spots and paths, the numbers of characters to spawn, and while it runs the
// cops still standing and the infected. The level is won one second after the last cop is gone.
class Map : public HLBehaviour {
    PLATFORM_REFLECT(Map, HLBehaviour)
public:
    int aIAmount = 0;
    int stationaryAmount = 0;
    int copAmount = 0;
    int sleepingCopsAmount = 0;
    float stationaryRange = 0;
    std::string decorsName;
    platform::Ref<platform::Transform> aIStationary;
    platform::Ref<platform::Transform> aISpots;
    platform::Ref<platform::Transform> copSpots;
    platform::Ref<platform::Transform> playerPos;
    std::vector<BonusManager::Bonus> excludedBonus;

    // What a map may ask for: each amount from 0 to MAX_AMOUNT, a scatter range from 0 to
    // MAX_STATIONARY_RANGE scene units. Beyond them a level takes too long to build or leaves the town.
    static constexpr int MAX_AMOUNT = 200;
    static constexpr float MAX_STATIONARY_RANGE = 50;

    // Where baked navigation meshes are cached between runs (the app sets it under its data
    // directory); empty for no cache.
    static inline std::string navCacheDir;
    // Folders of meshes baked with the content ahead of time (`horde --bake-navmeshes`), looked in
    // after the cache; a map changed since they were baked finds nothing there and is baked.
    static inline std::vector<std::string> navShippedDirs;

    // Bakes the navigation mesh of the placed map, then spawns the level's civilians and cops under
    // Game's trash, and counts the cops.
    void InstantiateCivilian();
    // Refuses, when the map template is read, amounts out of their limits and amounts with nowhere to
    // place them; warns of a map with no cop (won only once a zombie has died).
    void CheckAsset(platform::AssetCheck& check) const override;
    // Bakes the navigation mesh from this map's static geometry (through the cache of navCacheDir);
    // false, with the reason logged, when the map has nothing to walk on.
    bool BakeNavMesh();
    // What the last BakeNavMesh did (where the mesh came from, how long it took).
    const platform::NavMeshBakeReport& lastBake() const { return _lastBake; }
    void AddZombie(platform::Transform* zombie);
    void LoseZombie(platform::Transform* zombie);
    void LoseCop(platform::Transform* cop);
    // Re-counts the cops, updates the counter and schedules the win when none is left.
    void CheckCops();

    // Whether a point lies below everything the level stands on: a figure there has fallen out of it.
    bool IsOutOfMap(const platform::Vector3& point) const { return _hasBounds && point.y < _boundsMin.y - kFallDepth; }
    // How far below the lowest ground of the level a falling figure counts as gone.
    static constexpr float kFallDepth = 10;
    // How high above the highest geometry of the level its outer walls reach.
    static constexpr float kWallHeight = 100;

    Unit* GetClosestEnemyNotInfected(platform::Transform* owner) const;
    Unit* GetClosestInfected(platform::Transform* owner);
    int GetPathsNumber() const;
    int GetPathPoints(int index) const;
    platform::Transform* GetPointFromPath(int index, int point) const;

    const std::vector<platform::Ref<platform::Transform>>& cops() const { return _cops; }
    const std::vector<platform::Ref<platform::Transform>>& infected() const { return _infected; }

private:
    // Closes the level in: unseen walls just outside the ground it stands on (its static geometry on
    // the "Ground" layer, else all of it), from its lowest point to far above its highest, so nothing
    // leaves it over the top of its borders (a leader jumping off a roof, or riding the heads of its
    // horde).
    void BuildOuterWalls();

    std::vector<platform::Ref<platform::Transform>> _cops;
    std::vector<platform::Ref<platform::GameObject>> _outerWalls;
    bool _hasBounds = false;
    platform::Vector3 _boundsMin, _boundsMax;
    std::vector<platform::Ref<platform::Transform>> _infected;
    platform::NavMeshBakeReport _lastBake;
};

}  // namespace Hollin
