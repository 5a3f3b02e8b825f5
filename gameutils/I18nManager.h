#pragma once
#include <string>
#include <vector>

#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// The language switch. `languages` lists the two-letter codes the game has texts for, in the order
// the switch steps through them; the chosen one lives in HLDataManager. A fresh install starts in the
// device's language when the game has it, else in English.
class I18nManager : public BaseManager {
    PLATFORM_REFLECT(I18nManager, BaseManager)
public:
    std::vector<std::string> languages{"EN"};

    void Start() override;

    int LanguageCount() const { return static_cast<int>(languages.size()); }
    std::string GetCurrentLanguage() const;
    // The flag image of the current language.
    std::string GetCurrentStrite() const { return "Flags/" + GetCurrentLanguage(); }
    // Switches to the next language of the list (after the last: the first).
    void NextLanguages();
};

}  // namespace Hollin::GameUtils
