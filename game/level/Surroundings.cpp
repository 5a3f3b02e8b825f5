#include "game/level/Surroundings.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/core/Game.h"
#include "game/level/Map.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Transform.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Surroundings)
void Surroundings::Reflect(TypeBuilder<Surroundings>& t) { t.Field("margin", &Surroundings::margin); }

namespace {

struct Area {
    float minX = 1e30f, maxX = -1e30f, minZ = 1e30f, maxZ = -1e30f;
    bool empty() const { return minX > maxX; }
    void Add(float x0, float x1, float z0, float z1) {
        minX = std::min(minX, x0), maxX = std::max(maxX, x1), minZ = std::min(minZ, z0), maxZ = std::max(maxZ, z1);
    }
    bool Overlaps(const Area& o) const { return minX < o.maxX && o.minX < maxX && minZ < o.maxZ && o.minZ < maxZ; }
};

// The ground a renderer covers seen from above, turned any way about y (its half diagonal all round).
void AddFootprint(const MeshRenderer& r, Area& area) {
    const Transform* t = r.transform();
    Vector3 s = t->lossyScale();
    float hx = std::fabs(s.x * r.size.x) * 0.5f, hz = std::fabs(s.z * r.size.z) * 0.5f;
    if (r.shape == MeshShape::Sphere || r.shape == MeshShape::Cylinder || r.shape == MeshShape::Capsule) hz = hx;
    float reach = std::sqrt(hx * hx + hz * hz);
    Vector3 c = t->TransformPoint(r.center);
    area.Add(c.x - reach, c.x + reach, c.z - reach, c.z + reach);
}

}  // namespace

void Surroundings::LateUpdate() {
    Map* map = GAME ? GAME->map() : nullptr;
    if (_fitted && map == _fittedTo.get()) return;
    Fit();
}

void Surroundings::Fit() {
    Map* map = GAME ? GAME->map() : nullptr;
    _fittedTo = map;
    _fitted = true;
    _hidden = 0;
    Area level;
    if (map) {
        std::vector<MeshRenderer*> parts;
        map->gameObject()->GetComponentsInChildren<MeshRenderer>(parts, true);
        for (const MeshRenderer* r : parts) AddFootprint(*r, level);
    }
    if (!level.empty()) level.Add(level.minX - margin, level.maxX + margin, level.minZ - margin, level.maxZ + margin);

    // A piece is an object with a renderer directly under a group (an object without one): a block with
    // its roof, a tree with its crown. Flat ground (planes) lies under the level's own ground and stays.
    std::vector<MeshRenderer*> renderers;
    gameObject()->GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (MeshRenderer* r : renderers) {
        GameObject* piece = r->gameObject();
        Transform* parent = piece->transform()->parent();
        if (!parent || parent->gameObject()->GetComponent<MeshRenderer>() || r->shape == MeshShape::Plane) continue;
        Area footprint;
        std::vector<MeshRenderer*> own;
        piece->GetComponentsInChildren<MeshRenderer>(own, true);
        for (const MeshRenderer* o : own) AddFootprint(*o, footprint);
        bool clear = level.empty() || !footprint.Overlaps(level);
        if (!clear) ++_hidden;
        if (piece->activeSelf() != clear) piece->SetActive(clear);
    }
}

}  // namespace Hollin
