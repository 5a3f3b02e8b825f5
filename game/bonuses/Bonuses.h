#pragma once
#include <array>
#include <vector>

#include "game/bonuses/BonusManager.h"
#include "game/core/HLBehaviour.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"

namespace Hollin {

class BonusActivation;

// The bonus offer panel of the home menu: draws two different cards, weighted by their chance and
// skipping the bonuses the level excludes; a card watched to the end of its rewarded video grants its
// bonus for this level and the next. The decline button fades in 1.5 s after the offer opens.
class Bonuses : public HLBehaviour {
    PLATFORM_REFLECT(Bonuses, HLBehaviour)
public:
    // The card index shown in slot 0 and in slot 1.
    std::vector<int> bonusIndexes{0, 0};
    platform::Ref<platform::Button> bNo;
    platform::Ref<platform::Button> bPlay;
    platform::Ref<platform::GameObject> bParent;

    void Awake() override;

    // Clears the offer, or keeps a won bonus running for one more home screen.
    void Reset();
    void ActivateLastBonus(BonusManager::Bonus prevBonus);
    // Opens a new offer.
    void Activate();
    // Puts a card in slot `activatedBonus` (0 or 1), starting from card `bonusIndex`; returns false
    // (and shows nothing) when no card may go in that slot.
    bool EnableBonus(int activatedBonus, int bonusIndex);
    void SelectTwoBonuses();
    // Weighted draw of a card index.
    int SelectIndex();
    // Fades a button in.
    void Activate(platform::Button* button);
    void ActivateNo();
    void ActivatePlay();

    bool bonusActive() const { return _bonusActive; }
    int currentTimeBonusActive() const { return _currentTimeBonusActive; }
    const std::vector<platform::Ref<BonusActivation>>& bonusInfos() const { return _bonusInfos; }
    const std::vector<platform::Ref<platform::Button>>& cards() const { return _bValidate; }

private:
    // The card in `slot` was tapped and its video ended with `status`.
    void OnRewarded(int slot, bool status);
    // Whether card `index` may be shown in `slot`.
    bool Allowed(int slot, int index) const;

    std::vector<platform::Ref<BonusActivation>> _bonusInfos;
    std::vector<platform::Ref<platform::Button>> _bValidate;
    bool _bonusActive = false;
    int _currentTimeBonusActive = 0;
};

}  // namespace Hollin
