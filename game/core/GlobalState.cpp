#include "game/core/GlobalState.h"

#include <functional>
#include <vector>

#include "platform/core/Reflection.h"
#include "platform/time/Time.h"

namespace Hollin {

using namespace platform;

namespace {

// Every class-wide value that reflection knows (registry slots, tunables the bonuses rewrite, the
// folders the app sets), each with what puts back the value it held at the first reset. The program
// and every test fixture reset before anything changes them, so that is the value they start with.
const std::vector<std::function<void()>>& StartValues() {
    static const std::vector<std::function<void()>> restorers = [] {
        std::vector<std::function<void()>> all;
        for (const TypeInfo* type : TypeRegistry::All())
            for (const StaticInfo& value : type->statics)
                if (value.keep) all.push_back(value.keep());
        return all;
    }();
    return restorers;
}

}  // namespace

void ResetGlobalState() {
    for (const auto& restore : StartValues()) restore();
    Time::Reset();
}

}  // namespace Hollin
