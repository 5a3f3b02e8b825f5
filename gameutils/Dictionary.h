#pragma once
#include <string>

namespace Hollin::GameUtils {

// A designer-set name / element pair; arrays of them are the game's tables of named assets.
template <class T>
struct Dictionary {
    std::string name;
    T element{};
};

}  // namespace Hollin::GameUtils
