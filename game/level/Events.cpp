#include "game/level/Events.h"

#include "game/level/AEvent.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(Events)
void Events::Reflect(TypeBuilder<Events>& t) {
    t.Field("toActivate", &Events::toActivate).Field("toDeactivate", &Events::toDeactivate).Field("events", &Events::events);
}

void Events::Enable() {
    // Copies: an event or a switched object may change this chain's lists (or destroy it) meanwhile.
    const auto evs = events;
    for (const auto& e : evs)
        if (e) e->Enable();
    const auto on = toActivate;
    for (const auto& go : on)
        if (go) go->SetActive(true);
    const auto off = toDeactivate;
    for (const auto& go : off)
        if (go) go->SetActive(false);
}

}  // namespace Hollin
