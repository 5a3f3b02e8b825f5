#pragma once
#include "game/core/Game.h"
#include "game/core/HLBehaviour.h"

namespace Hollin {

// On the player's object: copies the active bonuses into three flags each time play starts, and
// switches the leader's roller body on or off accordingly. The characters read the flags.
class BonusBehaviour : public HLBehaviour {
    PLATFORM_REFLECT(BonusBehaviour, HLBehaviour)
public:
    bool IsDog() const { return _dog; }
    bool IsGiant() const { return _giant; }
    bool HasFly() const { return _fly; }

    // State broadcast: entering Playing copies the bonuses.
    void Launch(Game::States states);
    void SetBonusesBehaviours();

    void Start() override;
    void OnDestroy() override;

private:
    bool _dog = false;
    bool _fly = false;
    bool _giant = false;
};

}  // namespace Hollin
