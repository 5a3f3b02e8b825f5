/*
 * Looks up one material of the object's renderer in Start, then moves its texture a little further
 * in each Update. Start logs why a lookup failed and returns before assigning _render, and Update
 * does nothing while _render is null.
 */
#include "game/level/MaterialStream.h"

#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(MaterialStream)
void MaterialStream::Reflect(TypeBuilder<MaterialStream>& t) {
    t.Field("materialIndex", &MaterialStream::materialIndex)
        .Field("_render", &MaterialStream::_render)
        .Field("scrollSpeed", &MaterialStream::scrollSpeed);
}

void MaterialStream::Start() {
    std::string where = "MaterialStream on '" + transform()->GetPath() + "'";
    auto* renderer = GetComponent<MeshRenderer>();
    if (!renderer) {
        Log::Error(where + ": no mesh renderer on its object; nothing scrolls");
        return;
    }
    std::vector<Material*> materials = renderer->materials();
    // An empty material list refuses every index, 0 included. With 2 materials, 0 and 1 pass and 2
    // is refused.
    if (materialIndex < 0 || static_cast<size_t>(materialIndex) >= materials.size()) {
        Log::Error(where + ": materialIndex " + std::to_string(materialIndex) + " is out of range (" +
                   std::to_string(materials.size()) + " materials); nothing scrolls");
        return;
    }
    _render = materials[static_cast<size_t>(materialIndex)];
}

void MaterialStream::Update() {
    if (!_render) return;
    // The offset is worked out afresh from total time, not added up per frame, so the frame rate
    // doesn't change the speed: scrollSpeed.x of 0.5 at time 4 gives 2.
    _render->SetTextureOffset(Material::kMainTex, Vector2(Time::time * scrollSpeed.x, Time::time * scrollSpeed.y));
}

}  // namespace Hollin
