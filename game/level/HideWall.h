#pragma once
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/core/Color.h"
#include "platform/scene/Transform.h"

namespace platform {
class MeshRenderer;
}

namespace Hollin {

// One wall handled by HideWall: its renderer and, per material, the colour it had on creation and the
// colour it fades to.
struct WallHide {
    PLATFORM_REFLECT_STRUCT(WallHide)
    platform::Ref<platform::Transform> transform;
    platform::Ref<platform::MeshRenderer> renderer;
    std::vector<platform::Color> initialColors;
    std::vector<platform::Color> finalColors;
};

// Fades listed walls out as the player comes near them, so they do not hide the horde: a wall at
// `distance` or farther shows its own colours, at distance 0 its alpha is 0.8 lower, linearly between.
// Colours are captured once on creation; walls added later are not handled.
class HideWall : public HLBehaviour {
    PLATFORM_REFLECT(HideWall, HLBehaviour)
public:
    // When set, `walls` is built on creation from `wallsToInit`.
    bool init = false;
    // Distance at which a wall starts to fade.
    float distance = 10;
    std::vector<platform::Ref<platform::Transform>> wallsToInit;
    std::vector<WallHide> walls;

    void Awake() override;
    void Update() override;
    // Refuses at load what Awake would skip: a distance that is not above 0, a wall with no object or
    // no mesh renderer.
    void CheckAsset(platform::AssetCheck& check) const override;

private:
    // Each such problem: the field and what is wrong.
    std::vector<std::pair<std::string, std::string>> Problems() const;
    // Subtracted from each wall colour to get its faded colour.
    platform::Color _alpha{0, 0, 0, 0.8f};
};

}  // namespace Hollin
