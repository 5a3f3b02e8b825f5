#pragma once
#include "game/bonuses/BonusManager.h"
#include "game/core/HLBehaviour.h"
#include "platform/core/Color.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Image.h"

namespace Hollin {

// One card of the bonus offer panel: a button with an image granting one bonus kind, drawn with weight
// `chance`. It turns green and shows its `active` mark once its bonus is won.
class BonusActivation : public HLBehaviour {
    PLATFORM_REFLECT(BonusActivation, HLBehaviour)
public:
    BonusManager::Bonus bonus = BonusManager::Bonus::None;
    int chance = 10;
    platform::Ref<platform::GameObject> active;

    void Awake() override;
    // Tappable exactly while a rewarded video is ready.
    void Update() override { AssignInteractable(); }

    void Activated();
    void Reset();
    void AssignInteractable();

private:
    platform::Color _greenColor = platform::Color(0, 1, 0, 1);
    platform::Ref<platform::Image> _image;
};

}  // namespace Hollin
