#include "game/level/HideWall.h"

#include <algorithm>

#include "game/level/Player.h"
#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(WallHide)
void WallHide::Reflect(TypeBuilder<WallHide>& t) {
    t.Field("transform", &WallHide::transform)
        .Field("renderer", &WallHide::renderer)
        .Field("initialColors", &WallHide::initialColors)
        .Field("finalColors", &WallHide::finalColors);
}

PLATFORM_DEFINE_TYPE(HideWall)
void HideWall::Reflect(TypeBuilder<HideWall>& t) {
    t.Field("_alpha", &HideWall::_alpha)
        .Field("init", &HideWall::init)
        .Field("distance", &HideWall::distance)
        .Field("wallsToInit", &HideWall::wallsToInit)
        .Field("walls", &HideWall::walls);
}

namespace {
std::string Where(const HideWall& h) { return "HideWall on '" + h.transform()->GetPath() + "'"; }
}  // namespace

void HideWall::Awake() {
    HLBehaviour::Awake();
    _alpha = Color(0, 0, 0, 0.8f);
    if (!(distance > 0))
        Log::Error(Where(*this) + ": distance must be above 0, got " + std::to_string(distance) +
                   "; the walls keep their colours");
    if (init) {
        walls.clear();
        for (const auto& wall : wallsToInit) {
            WallHide w;
            w.transform = wall;
            walls.push_back(std::move(w));
        }
    }
    for (size_t i = 0; i < walls.size(); ++i) {
        WallHide& w = walls[i];
        w.initialColors.clear();
        w.finalColors.clear();
        w.renderer = nullptr;
        if (!w.transform) {
            Log::Error(Where(*this) + ": wall " + std::to_string(i) + " has no object; it is skipped");
            continue;
        }
        w.renderer = w.transform->GetComponent<MeshRenderer>();
        if (!w.renderer) {
            Log::Error(Where(*this) + ": wall " + std::to_string(i) + " '" + w.transform->GetPath() +
                       "' has no mesh renderer; it is skipped");
            continue;
        }
        // The renderer's own copies, so fading one wall leaves the others sharing its materials alone.
        for (Material* m : w.renderer->materials()) {
            w.initialColors.push_back(m->color);
            w.finalColors.push_back(m->color - _alpha);
        }
    }
}

void HideWall::Update() {
    if (!PLAYER || !(distance > 0)) return;
    // The walls fade as the player's horde comes near: measured from its leader, the figure the
    // camera follows (the player's own object stays where the scene put it).
    Transform* leader = PLAYER->GetLeaderTransform();
    Vector3 from = leader ? leader->position() : PLAYER->transform()->position();
    for (WallHide& w : walls) {
        if (!w.transform || !w.renderer) continue;
        float d = Vector3::Distance(from, w.transform->position());
        float t = Mathf::Clamp01(1 - d / distance);
        size_t n = std::min({w.renderer->materialCount(), w.initialColors.size(), w.finalColors.size()});
        for (size_t j = 0; j < n; ++j) w.renderer->materialAt(j)->color = Color::Lerp(w.initialColors[j], w.finalColors[j], t);
    }
}

}  // namespace Hollin
