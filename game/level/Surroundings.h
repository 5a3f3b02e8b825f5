#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/scene/GameObject.h"

namespace Hollin {

class Map;

// The town drawn around every level (ground to the horizon, roads, blocks, trees): scenery only, with
// no colliders, so it is neither navigation mesh nor physics. Levels differ in size, so whenever a new
// level stands, the standing pieces of the town (anything but flat ground) whose footprint reaches into
// the level's area, widened by `margin`, are hidden, and those clear of it shown again.
class Surroundings : public HLBehaviour {
    PLATFORM_REFLECT(Surroundings, HLBehaviour)
public:
    float margin = 4;

    void LateUpdate() override;
    // Shows and hides the pieces for the level now standing (none: every piece shown).
    void Fit();
    int hiddenCount() const { return _hidden; }

private:
    platform::Ref<Map> _fittedTo;
    bool _fitted = false;
    int _hidden = 0;
};

}  // namespace Hollin
