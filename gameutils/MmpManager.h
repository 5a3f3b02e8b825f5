#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Bridge to the attribution service, which this build does not reach: Init only records that the
// advertising service asked for it.
class MmpManager : public BaseManager {
    PLATFORM_REFLECT(MmpManager, BaseManager)
public:
    void Init();
    bool initialized() const { return _initialized; }

private:
    bool _initialized = false;
};

}  // namespace Hollin::GameUtils
