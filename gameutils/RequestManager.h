#pragma once
#include "gameutils/BaseManager.h"

namespace Hollin::GameUtils {

// Owner of the maker's web requests, which this build does not send.
class RequestManager : public BaseManager {
    PLATFORM_REFLECT(RequestManager, BaseManager)
};

}  // namespace Hollin::GameUtils
