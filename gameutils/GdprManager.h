#pragma once
#include <functional>

#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of the consent screen. The consent flags themselves live in HLDataManager. Show puts the
// request up with the stored consents; Accept is the player's answer: both consents are stored, the
// screen goes away and the action given to Show runs.
class GdprManager : public BaseManager {
    HL_REFLECT(GdprManager, BaseManager)
public:
    void Show(std::function<void()> action);
    void Accept(bool ads, bool analytics);
    bool IsShow() const { return _isShow; }

private:
    bool _isShow = false;
    std::function<void()> _action;
};

}  // namespace Hollin::GameUtils
