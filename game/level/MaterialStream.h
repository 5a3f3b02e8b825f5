#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/render/Vector2.h"

namespace platform {
class Material;
}

namespace Hollin {

// Scrolls the main texture of one material of the object's mesh renderer: the offset is game time
// times `scrollSpeed`, so it stands still while the game is frozen.
class MaterialStream : public HLBehaviour {
    PLATFORM_REFLECT(MaterialStream, HLBehaviour)
public:
    // Which material of the mesh renderer scrolls.
    int materialIndex = 0;
    // Texture offset per second of game time, in texture units.
    platform::Vector2 scrollSpeed;

    void Start() override;
    void Update() override;

private:
    platform::Ref<platform::Material> _render;
};

}  // namespace Hollin
