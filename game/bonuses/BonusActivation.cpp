/*
 * Shows whether a card's bonus is won and keeps its button in step with the ads manager.
 */
#include "game/bonuses/BonusActivation.h"

#include "gameutils/AdsManager.h"
#include "gameutils/HLManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/ui/Button.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(BonusActivation)
void BonusActivation::Reflect(TypeBuilder<BonusActivation>& t) {
    t.Field("_greenColor", &BonusActivation::_greenColor)
        .Field("_image", &BonusActivation::_image)
        .Field("bonus", &BonusActivation::bonus)
        .Field("chance", &BonusActivation::chance)
        .Field("active", &BonusActivation::active);
}

void BonusActivation::Awake() {
    HLBehaviour::Awake();
    // Overwrites the reflected field, so a colour set before Awake does not last.
    _greenColor = Color(0, 1, 0, 1);
    _image = GetComponent<Image>();
}

void BonusActivation::Activated() {
    if (!_image) _image = GetComponent<Image>();  // a card not yet woken
    if (_image) _image->color = _greenColor;
    if (active) active->SetActive(true);
}

void BonusActivation::Reset() {
    // Bonuses::Reset may reach a card before its Awake, hence the same late lookup as in
    // Activated.
    if (!_image) _image = GetComponent<Image>();
    if (_image) _image->color = Color(1, 1, 1, 1);
    if (active) active->SetActive(false);
}

// Without a manager or ads manager the button is switched off; a card without a Button is left
// alone.
void BonusActivation::AssignInteractable() {
    Button* button = GetComponent<Button>();
    if (!button) return;
    GameUtils::HLManager* m = hlManager();
    button->interactable = m && m->adsManager && m->adsManager->IsRewardBasedVideo();
}

}  // namespace Hollin
