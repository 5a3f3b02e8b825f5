/*
 * Populates a level and keeps track of who is left in it. InstantiateCivilian drives the set-up:
 * it bakes navigation, builds the outer walls, spawns walkers, standing civilians and cops, and
 * then lists the cops. From then on AddZombie, LoseZombie and LoseCop keep `_cops` and `_infected`
 * current, and CheckCops turns an empty cop list into a win. The nearest-unit searches read
 * `_infected` and the target list around the leader. CheckAsset tests the same amounts and spots
 * ahead of time, so a map that cannot be populated as set is reported by the asset checks.
 */
#include "game/level/Map.h"

#include <algorithm>
#include <cstdio>

#include "game/characters/AIController.h"
#include "game/core/Game.h"
#include "game/core/MenuGame.h"
#include "game/level/CheckTargets.h"
#include "game/level/Player.h"
#include "game/level/Unit.h"
#include "game/core/ResourcesManager.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/navigation/NavMeshBuilder.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Instantiate.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Map)
void Map::Reflect(TypeBuilder<Map>& t) {
    t.Field("aIAmount", &Map::aIAmount)
        .Field("stationaryAmount", &Map::stationaryAmount)
        .Field("copAmount", &Map::copAmount)
        .Field("sleepingCopsAmount", &Map::sleepingCopsAmount)
        .Field("stationaryRange", &Map::stationaryRange)
        .Field("decorsName", &Map::decorsName)
        .Field("aIStationary", &Map::aIStationary)
        .Field("aISpots", &Map::aISpots)
        .Field("copSpots", &Map::copSpots)
        .Field("playerPos", &Map::playerPos)
        .Field("excludedBonus", &Map::excludedBonus)
        .Field("_cops", &Map::_cops)
        .Field("_infected", &Map::_infected)
        .Static("navCacheDir", &Map::navCacheDir)
        .Static("navShippedDirs", &Map::navShippedDirs);
}

namespace {
// Nearest to `from` by straight-line distance; ties keep list order.
template <class List>
Unit* Nearest(const List& list, const Vector3& from) {
    Transform* best = nullptr;
    float bestDistance = 0;
    for (const auto& t : list) {
        if (!t) continue;
        float d = Vector3::Distance(t->position(), from);
        if (!best || d < bestDistance) {
            best = t.get();
            bestDistance = d;
        }
    }
    // Null for an empty list, for one holding just empty references, and when the nearest
    // transform has no Unit; a farther one that has a Unit is not tried in its place.
    return best ? best->GetComponent<Unit>() : nullptr;
}
}  // namespace

// Standard exceptions from the bake end here as a logged error and a false result.
// InstantiateCivilian does not look at the result, so the level is still populated without a mesh.
bool Map::BakeNavMesh() {
    NavMeshBakeOptions options;
    if (!navCacheDir.empty()) options.cacheDir = navCacheDir;
    options.shippedDirs.assign(navShippedDirs.begin(), navShippedDirs.end());
    // Cleared first, so a failed bake leaves an empty report instead of the previous one.
    _lastBake = {};
    try {
        NavMeshBakeReport report = NavMeshBuilder::BakeFromScene(gameObject(), {}, options);
        _lastBake = report;
        if (!report.cacheNote.empty()) Log::Warning("Map '" + gameObject()->name + "': navigation cache: " + report.cacheNote);
        // The shipped flag is tested first, so a report with both flags set is described as
        // shipped.
        const char* how = report.fromShipped ? "loaded from the shipped bake" : report.fromCache ? "loaded from cache" : "baked";
        Log::Info("Map '" + gameObject()->name + "': navigation mesh " + how + " in " +
                  std::to_string(static_cast<int>(report.milliseconds)) + " ms");
        return true;
    } catch (const std::exception& e) {
        Log::Error("Map '" + gameObject()->name + "': no navigation mesh: " + e.what());
        return false;
    }
}

namespace {
// A spot parent that the map's amounts need: an error naming the map and the field when it is missing.
bool HasSpots(const Map& map, const Ref<Transform>& parent, const char* field, int amount, const char* amountField) {
    // An amount of 0 or less asks for nothing, so it gives false without an error. The spawn loops
    // rely on true meaning at least one child, since they take remainders by the child count.
    if (amount <= 0) return false;
    if (parent && parent->childCount() > 0) return true;
    Log::Error("Map '" + map.gameObject()->name + "': " + amountField + " is " + std::to_string(amount) + " but " +
               field + (parent ? " has no children" : " is not set") + "; none spawned");
    return false;
}
}  // namespace

void Map::BuildOuterWalls() {
    _hasBounds = false;
    std::vector<Collider*> colliders;
    gameObject()->GetComponentsInChildren<Collider>(colliders, false);
    // The walls stand on the rim of what the level stands on (its "Ground" layer), however far other
    // geometry reaches beyond it: a strip between the two would be void to fall into. A map without
    // that layer is closed in round all of its geometry.
    const int groundLayer = LayerMask::NameToLayer("Ground");
    bool hasFloor = false;
    Vector3 floorMin, floorMax;
    for (Collider* c : colliders) {
        // Colliders that are not static geometry are left out, so a movable prop near the edge
        // does not push the walls outward.
        if (!c->IsStaticGeometry()) continue;
        Vector3 lo, hi;
        c->GetBounds(lo, hi);
        // The first static collider sets the box and later ones widen it. Starting from a zero box
        // would pull the origin into the bounds of a map built elsewhere.
        _boundsMin = _hasBounds ? Vector3::Min(_boundsMin, lo) : lo;
        _boundsMax = _hasBounds ? Vector3::Max(_boundsMax, hi) : hi;
        _hasBounds = true;
        if (c->gameObject()->layer != groundLayer) continue;
        floorMin = hasFloor ? Vector3::Min(floorMin, lo) : lo;
        floorMax = hasFloor ? Vector3::Max(floorMax, hi) : hi;
        hasFloor = true;
    }
    if (!_hasBounds) return;
    if (hasFloor) {
        // The ground decides the sides, while the height still spans the static geometry. With
        // ground from 0 to 40 in x and a building reaching x 50 and y 12, the wall stands at x 40
        // and its top is at 12 + kWallHeight.
        _boundsMin = {floorMin.x, _boundsMin.y, floorMin.z};
        _boundsMax = {floorMax.x, _boundsMax.y, floorMax.z};
    }
    const Vector3 size = _boundsMax - _boundsMin;
    const Vector3 mid = (_boundsMin + _boundsMax) * 0.5f;
    const float bottom = _boundsMin.y, top = _boundsMax.y + kWallHeight;
    constexpr float kThickness = 2;
    struct Side {
        Vector3 centre, size;
    };
    // Centres lie half a thickness outside the bounds, so the inner faces touch the rim: bounds of
    // 0 to 40 in x put them at −1 and 41, filling −2 to 0 and 40 to 42. The first pair is longer
    // by one thickness at both ends, which closes the corners. The zero heights are not used; the
    // loop below takes them from `bottom` and `top`.
    const Side sides[] = {
        {{_boundsMin.x - kThickness / 2, 0, mid.z}, {kThickness, 0, size.z + 2 * kThickness}},
        {{_boundsMax.x + kThickness / 2, 0, mid.z}, {kThickness, 0, size.z + 2 * kThickness}},
        {{mid.x, 0, _boundsMin.z - kThickness / 2}, {size.x, 0, kThickness}},
        {{mid.x, 0, _boundsMax.z + kThickness / 2}, {size.x, 0, kThickness}},
    };
    const int layer = LayerMask::NameToLayer("Wall");
    for (const Side& side : sides) {
        GameObject* wall = GameObject::Create("OuterWall", transform());
        // A negative number is taken to mean there is no such layer, and the wall then keeps the
        // layer it was created with.
        if (layer >= 0) wall->layer = layer;
        wall->transform()->SetPosition({side.centre.x, (bottom + top) / 2, side.centre.z});
        wall->AddComponent<BoxCollider>()->SetSize({side.size.x, top - bottom, side.size.z});
        // Recorded so that the next InstantiateCivilian can destroy the walls before it bakes.
        _outerWalls.emplace_back(wall);
    }
}

namespace {
// Whether an upward-facing surface of `g` lies under `p`, at most `below` units down (or `above` up).
bool GroundUnder(const NavMeshGeometry& g, const Vector3& p, float below, float above) {
    // Triangles are scanned in turn until one fits, so the cost grows with the geometry for each
    // spot tested. The `t + 2` bound ignores an incomplete group of indices at the end.
    for (size_t t = 0; t + 2 < g.indices.size(); t += 3) {
        const Vector3& a = g.vertices[g.indices[t]];
        const Vector3& b = g.vertices[g.indices[t + 1]];
        const Vector3& c = g.vertices[g.indices[t + 2]];
        const Vector3 n = Vector3::Cross(b - a, c - a);
        // The normal is not of unit length, so its y is compared with 0.3 of its length, which
        // admits slopes up to about 72 degrees. A triangle without area has a zero normal and
        // fails this strict test, which also keeps the division by n.y below away from zero.
        if (!(n.y > 0.3f * n.Magnitude())) continue;
        // Inside the triangle seen from above: the same side of all three edges.
        auto side = [&](const Vector3& u, const Vector3& v) { return (v.x - u.x) * (p.z - u.z) - (v.z - u.z) * (p.x - u.x); };
        // Both signs are accepted, so the winding of the edges does not matter here. Zero counts
        // as inside, so a spot exactly on the edge shared by two triangles is not missed.
        const float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
        if (!((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))) continue;
        // The height of the triangle's plane at the spot's x and z, from the plane equation solved
        // for y. For a spot at y 2 with 5 below and 1 above, heights from −3 to 3 are accepted.
        const float y = a.y - (n.x * (p.x - a.x) + n.z * (p.z - a.z)) / n.y;
        if (y >= p.y - below && y <= p.y + above) return true;
    }
    return false;
}

std::string Str(const Vector3& v) {
    // Three numbers printed with %g take at most about 13 characters apiece, so the text fits;
    // snprintf would cut it off rather than write past the end.
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v.x, v.y, v.z);
    return text;
}
}  // namespace

void Map::CheckAsset(AssetCheck& check) const {
    auto amount = [&](const char* field, int value) {
        if (value < 0)
            check.Error(std::string(".") + field, std::to_string(value) + " is negative");
        else if (value > MAX_AMOUNT)
            check.Error(std::string(".") + field,
                        std::to_string(value) + " is above the limit of " + std::to_string(MAX_AMOUNT));
    };
    amount("aIAmount", aIAmount);
    amount("stationaryAmount", stationaryAmount);
    amount("copAmount", copAmount);
    amount("sleepingCopsAmount", sleepingCopsAmount);
    // Negated so that NaN is refused along with values outside the range.
    if (!(stationaryRange >= 0 && stationaryRange <= MAX_STATIONARY_RANGE)) {
        char value[32];
        std::snprintf(value, sizeof value, "%g", stationaryRange);
        check.Error(".stationaryRange",
                    std::string(value) + " is outside 0 to " + std::to_string(static_cast<int>(MAX_STATIONARY_RANGE)));
    }
    // Tested so that it warns only when both amounts are within their limits, since an amount
    // outside them has its own error above. With 5 sleepers and 3 cops, the spawn loop puts all 3
    // to sleep.
    if (sleepingCopsAmount > copAmount && copAmount >= 0 && sleepingCopsAmount <= MAX_AMOUNT)
        check.Warning(".sleepingCopsAmount", std::to_string(sleepingCopsAmount) + " is more than copAmount (" +
                                                 std::to_string(copAmount) + "): every cop sleeps");

    // Spots for every amount that places something.
    auto spots = [&](const char* field, const Ref<Transform>& parent, int value, const char* amountField) {
        // An amount above the limit has already been reported, so it does not raise a second error
        // about its spots.
        if (value <= 0 || value > MAX_AMOUNT) return false;
        if (parent && parent->childCount() > 0) return true;
        check.Error(std::string(".") + field, std::string(parent ? "has no children" : "is not set") + " but " +
                                                  amountField + " is " + std::to_string(value) +
                                                  ": there is nowhere to place them");
        return false;
    };
    if (spots("aISpots", aISpots, aIAmount, "aIAmount")) {
        // Walkers take the paths in turn, so the first aIAmount paths are the ones used: 3 walkers
        // on 5 paths leave paths 3 and 4 unchecked.
        const int used = std::min(aIAmount, aISpots->childCount());
        for (int p = 0; p < used; ++p)
            if (aISpots->GetChild(p)->childCount() == 0)
                check.Error(".aISpots", "path " + std::to_string(p) + " (" + aISpots->GetChild(p)->gameObject()->name +
                                            ") has no points to walk");
    }
    spots("aIStationary", aIStationary, stationaryAmount, "stationaryAmount");
    spots("copSpots", copSpots, copAmount, "copAmount");
    if (!playerPos) check.Warning(".playerPos", "is not set: the horde starts at the origin");

    // The navigation mesh is baked from the map's static geometry when the level is built.
    NavMeshGeometry geometry;
    NavMeshBuilder::CollectGeometry(gameObject(), geometry);
    // The ground tests run only when the baker has no objection to the geometry's size.
    if (std::string p = NavMeshBaker::SizeProblem(geometry, {}); !p.empty()) {
        check.Error("", "its navigation mesh cannot be baked: " + p);
    } else {
        // Whoever is placed where nothing is underfoot falls, and a level with a fallen cop never ends.
        constexpr float kBelow = 5, kAbove = 1;
        auto grounded = [&](const char* field, const Transform* spot) {
            // A null spot passes silently, because an unset playerPos has had its own warning
            // above.
            if (!spot || GroundUnder(geometry, spot->position(), kBelow, kAbove)) return;
            check.Error(std::string(".") + field, spot->GetPath() + " at " + Str(spot->position()) +
                                                      " has no ground under it within " + std::to_string(int(kBelow)) +
                                                      " units: whoever is placed there falls");
        };
        auto children = [&](const char* field, const Ref<Transform>& parent, int amount) {
            if (!parent || amount <= 0 || amount > MAX_AMOUNT) return;
            // Spawning goes through the children in order, so with fewer units than spots the
            // later spots stay empty and are not tested.
            for (int i = 0; i < std::min(amount, parent->childCount()); ++i) grounded(field, parent->GetChild(i));
        };
        grounded("playerPos", playerPos.get());
        children("copSpots", copSpots, copAmount);
        children("aIStationary", aIStationary, stationaryAmount);
        if (aISpots && aIAmount > 0 && aIAmount <= MAX_AMOUNT)
            for (int p = 0; p < std::min(aIAmount, aISpots->childCount()); ++p) {
                Transform* path = aISpots->GetChild(p);
                // A walker's starting point is drawn at random, so each point of a used path has
                // to have ground under it.
                for (int k = 0; k < path->childCount(); ++k) grounded("aISpots", path->GetChild(k));
            }
    }

    // The level is won when the cops are counted and none is left. With none ever counted the first
    // count comes when the body of a dead zombie is removed (debris, a fall): the level plays and can
    // be won, only later than the designer may think.
    if (copAmount == 0) {
        std::vector<Unit*> units;
        // The search starts at the root of the hierarchy, not at the map, so a cop placed beside
        // the map also prevents the warning.
        gameObject()->transform()->root()->gameObject()->GetComponentsInChildren<Unit>(units, false);
        if (std::none_of(units.begin(), units.end(), [](const Unit* u) { return u->isCop; }))
            check.Warning(".copAmount", "is 0 and the map places no cop: the level is won only once a zombie has died");
    }
}

// Can run again on the same map: the outer walls, `_infected` and `_cops` are rebuilt. When a
// prefab cannot be had, the units made from it are left out without an error and the rest goes on.
void Map::InstantiateCivilian() {
    // The walls of an earlier population of this map are neither geometry to bake nor to measure.
    for (auto& wall : _outerWalls)
        if (wall) wall->scene()->DestroyImmediate(wall.get());
    // The removal above is immediate because the bake below reads the scene within this same call;
    // walls waiting for the end of the frame would still be in its geometry.
    _outerWalls.clear();
    BakeNavMesh();
    BuildOuterWalls();  // after the bake: the walls are no ground to walk on
    _infected = {};
    Transform* trash = GAME ? GAME->trash.get() : nullptr;
    GameObject* civilian = RESOURCESMANAGER ? RESOURCESMANAGER->GetPrefab("Civilian") : nullptr;
    GameObject* cop = RESOURCESMANAGER ? RESOURCESMANAGER->GetPrefab("Cop") : nullptr;

    // Path walkers, spread over the paths in turn, each starting at a random point of its path.
    if (civilian && HasSpots(*this, aISpots, "aISpots", aIAmount, "aIAmount")) {
        const int paths = GetPathsNumber();
        for (int i = 0; i < aIAmount; ++i) {
            // Seven walkers on 3 paths get paths 0, 1, 2, 0, 1, 2, 0. A walker whose path has no
            // points is dropped, not moved to another path.
            const int p = i % paths;
            const int points = GetPathPoints(p);
            if (points == 0) {
                Log::Error("Map '" + gameObject()->name + "': path " + std::to_string(p) + " (" +
                           aISpots->GetChild(p)->gameObject()->name + ") has no points; walker " + std::to_string(i) +
                           " not spawned");
                continue;
            }
            // The same index gives both the spawn position and the argument of SetMove, so the
            // walker's route begins at the point it stands on.
            const int k = Random::Range(0, points);
            Transform* point = GetPointFromPath(p, k);
            GameObject* c = Instantiate(*civilian, trash, point->position(), Quaternion::identity());
            if (auto* ai = c->GetComponent<AIController>()) ai->SetMove(p, k);
        }
    }
    // Standing civilians, scattered around the spots in turn.
    if (civilian && HasSpots(*this, aIStationary, "aIStationary", stationaryAmount, "stationaryAmount")) {
        for (int i = 0; i < stationaryAmount; ++i) {
            // The two offsets are drawn separately, so units scatter over a square: with a range
            // of 2, a corner is about 2.8 from the spot. The height stays that of the spot.
            const float dx = Random::Range(-stationaryRange, stationaryRange);
            const float dz = Random::Range(-stationaryRange, stationaryRange);
            Transform* spot = aIStationary->GetChild(i % aIStationary->childCount());
            Instantiate(*civilian, trash, spot->position() + Vector3{dx, 0, dz}, Quaternion::identity());
        }
    }
    // Cops at their posts; the first sleepingCopsAmount of them asleep.
    if (cop && HasSpots(*this, copSpots, "copSpots", copAmount, "copAmount")) {
        for (int i = 0; i < copAmount; ++i) {
            const float dx = Random::Range(-stationaryRange, stationaryRange);
            const float dz = Random::Range(-stationaryRange, stationaryRange);
            Transform* spot = copSpots->GetChild(i % copSpots->childCount());
            GameObject* c = Instantiate(*cop, trash, spot->position() + Vector3{dx, 0, dz}, Quaternion::identity());
            // Set on the spawned unit before the count at the end of this method, which goes by
            // this flag.
            if (auto* u = c->GetComponent<Unit>()) u->isCop = true;
            if (auto* ai = c->GetComponent<AIController>()) {
                ai->SetCop();
                if (i < sleepingCopsAmount) ai->SetAsleep();
            }
        }
    }
    if (GAME && GAME->menuGame && GAME->menuGame->copUI) GAME->menuGame->copUI->text = std::to_string(copAmount);

    // Every active cop under Game counts, the ones placed by hand in the map included.
    _cops.clear();
    if (GAME) {
        std::vector<Unit*> units;
        GAME->gameObject()->GetComponentsInChildren<Unit>(units, false);
        for (Unit* u : units)
            if (u->isCop) _cops.emplace_back(u->transform());
    }
}

// Callers change `_cops` first, as the size found here is both shown and tested. The win comes 1 s
// later, and the callback looks GAME up again because the game object may be gone by then.
void Map::CheckCops() {
    size_t n = _cops.size();
    if (GAME && GAME->menuGame) GAME->menuGame->SetCopUI(static_cast<int>(n));
    if (n == 0) InvokeCallback(1.0f, [] {
            if (HLBehaviour::GAME) HLBehaviour::GAME->Win();
        });
}

void Map::AddZombie(Transform* zombie) {
    // A cop that turns leaves the cop list first, and the win test runs just in that case: if it
    // was the last one, the list goes from 1 to 0 and the win is scheduled. Turning a civilian
    // does not touch the cop count.
    auto it = std::find_if(_cops.begin(), _cops.end(), [&](const auto& r) { return r.get() == zombie; });
    if (it != _cops.end()) {
        _cops.erase(it);
        CheckCops();
    }
    // Adding the same zombie twice keeps a single entry, which LoseZombie depends on because it
    // erases one.
    if (std::none_of(_infected.begin(), _infected.end(), [&](const auto& r) { return r.get() == zombie; }))
        _infected.emplace_back(zombie);
}

void Map::LoseZombie(Transform* zombie) {
    auto it = std::find_if(_infected.begin(), _infected.end(), [&](const auto& r) { return r.get() == zombie; });
    if (it != _infected.end()) _infected.erase(it);
}

void Map::LoseCop(Transform* cop) {
    auto it = std::find_if(_cops.begin(), _cops.end(), [&](const auto& r) { return r.get() == cop; });
    if (it != _cops.end()) _cops.erase(it);
    // Runs even when the cop was not on the list, so this call can bring about the win in a level
    // where no cop was ever counted.
    CheckCops();
}

// Candidates come from the trigger volume around the leader, not from the whole map, while the
// distance is measured from `owner`. No infection test is made here; what the volume lists is what
// can be returned.
Unit* Map::GetClosestEnemyNotInfected(Transform* owner) const {
    if (!PLAYER || !PLAYER->checker || !owner) return nullptr;
    return Nearest(PLAYER->checker->targets, owner->position());
}

Unit* Map::GetClosestInfected(Transform* owner) {
    if (_infected.empty() || !owner) return nullptr;
    // References to destroyed units read empty and are dropped here, which is why this search is
    // not const while the one above is.
    std::erase_if(_infected, [](const auto& r) { return !r; });
    return Nearest(_infected, owner->position());
}

int Map::GetPathsNumber() const { return aISpots ? aISpots->childCount() : 0; }

// The index goes straight to GetChild, so callers keep it from 0 to GetPathsNumber() − 1. The
// result is 0 when there is no spot parent, and callers test for that before picking a point.
int Map::GetPathPoints(int index) const {
    Transform* path = aISpots ? aISpots->GetChild(index) : nullptr;
    return path ? path->childCount() : 0;
}

Transform* Map::GetPointFromPath(int index, int point) const {
    Transform* path = aISpots ? aISpots->GetChild(index) : nullptr;
    if (!path || path->childCount() == 0) return nullptr;
    int count = path->childCount();
    // Wraps in both directions, so a walker can step past either end of its path. The remainder
    // keeps the sign in C++, hence the added count: with 4 points, 5 gives 1, and −1 gives −1 + 4
    // = 3.
    return path->GetChild(((point % count) + count) % count);
}

}  // namespace Hollin
