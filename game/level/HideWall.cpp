/*
 * Blends wall materials between two stored colours by how near the horde's leader is. Awake logs
 * configuration problems, rebuilds `walls` from `wallsToInit` when asked to, and stores the
 * colours; Update then writes the blend into the materials. Problems is shared by Awake and
 * CheckAsset, so both judge a wall by the same tests. Update depends on the renderers and colour
 * lists that Awake fills in.
 */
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

std::vector<std::pair<std::string, std::string>> HideWall::Problems() const {
    std::vector<std::pair<std::string, std::string>> out;
    // Negated so that NaN counts as a problem too. Update divides by the distance and stands down
    // on the same test.
    if (!(distance > 0))
        out.emplace_back(".distance", "distance must be above 0, got " + std::to_string(distance) + "; the walls keep their colours");
    // Examines the list Awake will work from: with `init` set, `walls` is about to be rebuilt, so
    // its present content does not matter.
    const size_t count = init ? wallsToInit.size() : walls.size();
    for (size_t i = 0; i < count; ++i) {
        const Transform* t = init ? wallsToInit[i].get() : walls[i].transform.get();
        const std::string field = init ? ".wallsToInit[" + std::to_string(i) + "]" : ".walls[" + std::to_string(i) + "].transform";
        if (!t) out.emplace_back(field, "wall " + std::to_string(i) + " has no object; it is skipped");
        else if (!t->GetComponent<MeshRenderer>())
            out.emplace_back(field, "wall " + std::to_string(i) + " '" + t->GetPath() + "' has no mesh renderer; it is skipped");
    }
    return out;
}

void HideWall::CheckAsset(AssetCheck& check) const {
    for (const auto& [field, problem] : Problems()) check.Error(field, problem);
}

void HideWall::Awake() {
    HLBehaviour::Awake();
    // Set again here, so a value loaded into the reflected field does not change the fade.
    _alpha = Color(0, 0, 0, 0.8f);
    for (const auto& [field, problem] : Problems()) Log::Error(Where(*this) + ": " + problem);
    if (init) {
        walls.clear();
        for (const auto& wall : wallsToInit) {
            WallHide w;
            w.transform = wall;
            walls.push_back(std::move(w));
        }
    }
    // Stored state is cleared even for walls that are then skipped, because the reflected lists
    // may arrive filled. A null renderer is what makes Update pass over a wall.
    for (size_t i = 0; i < walls.size(); ++i) {
        WallHide& w = walls[i];
        w.initialColors.clear();
        w.finalColors.clear();
        w.renderer = nullptr;
        if (!w.transform) continue;  // said above
        w.renderer = w.transform->GetComponent<MeshRenderer>();
        if (!w.renderer) continue;
        // The renderer's own copies, so fading one wall leaves the others sharing its materials alone.
        for (Material* m : w.renderer->materials()) {
            w.initialColors.push_back(m->color);
            // `_alpha` has zero red, green and blue, so the hue stays and a material of alpha 1
            // fades to 0.2.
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
        // With distance 10, a leader 10 or more away gives 0, the wall's own colours; 5 away gives
        // 0.5, which takes alpha from 1 to 0.6; at 0 it gives 1.
        float t = Mathf::Clamp01(1 - d / distance);
        // The shortest of the three counts bounds the loop, so a renderer whose material count has
        // changed since Awake cannot index past the stored colours.
        size_t n = std::min({w.renderer->materialCount(), w.initialColors.size(), w.finalColors.size()});
        for (size_t j = 0; j < n; ++j) w.renderer->materialAt(j)->color = Color::Lerp(w.initialColors[j], w.finalColors[j], t);
    }
}

}  // namespace Hollin
