#pragma once
#include <algorithm>
#include <limits>
#include <string>

#include "gameutils/ADataManager.h"

namespace Hollin {

// The game's progress store: the current level (and a pseudo and character selection).
class DataManager : public GameUtils::ADataManager {
    PLATFORM_REFLECT(DataManager, GameUtils::ADataManager)
public:
    static inline const std::string PSEUDO = "PSEUDO";
    static inline const std::string LEVEL = "LEVEL";
    static inline const std::string NUMCHARACTER = "NUMCHARACTER";
    static constexpr int DEFAULT_LEVEL = 1;
    // The highest level number kept: one below the integer maximum, so the next win still fits.
    static constexpr int MAX_LEVEL = std::numeric_limits<int>::max() - 1;

    DataManager() : ADataManager("", 1) {}

    // The stored level, read into DEFAULT_LEVEL..MAX_LEVEL: a damaged or edited value below the first
    // level plays (and is later stored as) the first, one at the top does not overflow on a win.
    int GetLevel() const { return std::clamp(GetInt(LEVEL, DEFAULT_LEVEL), DEFAULT_LEVEL, MAX_LEVEL); }
    int NextLevel();
    int PrevLevel();
    std::string GetPseudo() const { return GetString(PSEUDO, "Player"); }
    void SetPseudo(const std::string& pseudo) { SetString(PSEUDO, pseudo); }
    int GetNumCharacter() const { return GetInt(NUMCHARACTER, -1); }
    void SetNumCharacter(int num) { SetInt(NUMCHARACTER, num); }
    void UnlockNumCharacter(int num) { SetInt(NUMCHARACTER + std::to_string(num), 1); }
    bool IsUnlockNumCharacter(int num);
};

}  // namespace Hollin
