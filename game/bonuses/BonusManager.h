#pragma once
#include <vector>

#include "game/core/HLBehaviour.h"

namespace Hollin {

// The set of bonuses active for the coming level.
class BonusManager : public HLBehaviour {
    HL_REFLECT(BonusManager, HLBehaviour)
public:
    enum class Bonus : int { None = 0, Roller = 1, Fly = 2, Giant = 3, Count = 4 };
};

}  // namespace Hollin

template <>
struct platform::EnumNames<Hollin::BonusManager::Bonus> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"None", "Roller", "Fly", "Giant", "Count"};
};
