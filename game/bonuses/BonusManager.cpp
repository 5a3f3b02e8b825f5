/*
 * Keeps the bonus set as four flags indexed by enumeration value.
 */
#include "game/bonuses/BonusManager.h"

#include <string>

#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(BonusManager)
void BonusManager::Reflect(platform::TypeBuilder<BonusManager>& t) { t.Property("_bonusList", &BonusManager::bonusList); }

namespace {
// Count is 4, so it is refused along with negative values; this check guards the array index in
// GetBonus and SetBonus.
bool InRange(BonusManager::Bonus b) { return static_cast<int>(b) >= 0 && static_cast<int>(b) < 4; }
}  // namespace

bool BonusManager::GetBonus(Bonus bonus) const { return InRange(bonus) && _bonusList[static_cast<int>(bonus)]; }

void BonusManager::SetBonus(Bonus bonus) {
    if (!InRange(bonus)) {
        platform::Log::Error("BonusManager.SetBonus: " + std::to_string(static_cast<int>(bonus)) +
                             " is not a bonus (0 to 3); ignored");
        return;
    }
    _bonusList[static_cast<int>(bonus)] = true;
}

void BonusManager::ResetBonuses() { _bonusList.fill(false); }

// With Roller and Giant set, k = 1 fills prevBonus and k = 3 fills prevBonus2 and returns. Entry 0
// leaves prevBonus at None, so the next active bonus still takes the first place.
bool BonusManager::HasBonus(Bonus& prevBonus, Bonus& prevBonus2) const {
    for (int k = 0; k < 4; ++k) {
        if (!_bonusList[k]) continue;
        if (prevBonus == Bonus::None) {
            prevBonus = static_cast<Bonus>(k);
        } else {
            prevBonus2 = static_cast<Bonus>(k);
            return true;
        }
    }
    return prevBonus != Bonus::None;
}

}  // namespace Hollin
