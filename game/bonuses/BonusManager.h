#pragma once
#include <array>
#include <vector>

#include "game/core/HLBehaviour.h"

namespace Hollin {

// The set of bonuses active for the coming level. Lives as long as the scene, so a bonus won on the
// home screen survives the level change.
class BonusManager : public HLBehaviour {
    PLATFORM_REFLECT(BonusManager, HLBehaviour)
public:
    enum class Bonus : int { None = 0, Roller = 1, Fly = 2, Giant = 3, Count = 4 };

    // Entry `bonus` of the set; false for a value outside None..Giant.
    bool GetBonus(Bonus bonus) const;
    // Activates `bonus`; a value outside None..Giant is refused with an error in the log.
    void SetBonus(Bonus bonus);
    void ResetBonuses();
    // Reports up to two active bonuses in enumeration order into `prevBonus` and `prevBonus2` (pass
    // both as None); true when at least one is active.
    bool HasBonus(Bonus& prevBonus, Bonus& prevBonus2) const;

    // The active set as a list, entry k for the bonus of value k (for the scene dump).
    std::vector<bool> bonusList() const { return std::vector<bool>(_bonusList.begin(), _bonusList.end()); }

private:
    std::array<bool, 4> _bonusList{};
};

}  // namespace Hollin

template <>
struct platform::EnumNames<Hollin::BonusManager::Bonus> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"None", "Roller", "Fly", "Giant", "Count"};
};
