#pragma once
#include "game/core/HLBehaviour.h"
#include "platform/scene/Transform.h"

namespace Hollin {

class CheckTargets;

// Owns the horde: its container, the leader, the range that grows with the horde, and the level's end
// when no member is left.
class Player : public HLBehaviour {
    HL_REFLECT(Player, HLBehaviour)
public:
    platform::Ref<platform::Transform> zombiesParent;
    platform::Ref<CheckTargets> checker;

    void Awake() override;

    // Prepares a level: a new horde container under Game's trash.
    void Reset();
    // Spawns the first member at the map's player position and makes it the leader.
    void Init();
    // Takes the check sphere back under Game and empties the target list.
    void ResetChecker();
    void CreateZombiesParent();

    // The horde's range: members / 15, clamped to [1, 5].
    float GetRange() const;
    platform::Transform* GetLeaderTransform() const { return _leader.get(); }
    float GetRotation() const { return _rotationY; }

private:
    void UpdateRange();
    float _rotationY = 0;
    platform::Ref<platform::Transform> _leader;
};

}  // namespace Hollin
