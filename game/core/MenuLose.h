#pragma once
#include <utility>
#include <vector>

#include "game/core/AMenu.h"
#include "platform/core/Color.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace Hollin {

// The lose screen: retry the level. It is shown the moment the level is lost but enters over
// `enterSeconds`: the shade, the panel and the button fade in from clear while `panel` drops into place,
// so the king's fall stays in sight behind it.
class MenuLose : public AMenu {
    PLATFORM_REFLECT(MenuLose, AMenu)
public:
    platform::Ref<platform::Button> bRetry;
    platform::Ref<platform::Transform> panel;
    float enterSeconds = 1;

    void Awake() override;
    void Display() override;
    void Hide() override;
    void CheckAsset(platform::AssetCheck& check) const override { CheckWayOut(check, bRetry, "bRetry"); }

private:
    // Every image and text of the screen with the colour it was designed with.
    std::vector<std::pair<platform::Ref<platform::Image>, platform::Color>> _images;
    std::vector<std::pair<platform::Ref<platform::Text>, platform::Color>> _texts;
    platform::Vector3 _panelPlace;
    void Settle();  // everything at its designed colour and place, no entrance running
};

}  // namespace Hollin
