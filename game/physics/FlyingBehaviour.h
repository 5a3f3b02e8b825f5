#pragma once
#include "game/core/HLBehaviour.h"

namespace Hollin {

class CharacterStat;
class Controller;

// With the fly bonus, a character that starts to fall takes off: the flying animation goes on, one
// forward-and-upward kick is given and the vertical speed is bounded; from then on an upward force
// holds it up every physics step until it lands or starts to climb.
class FlyingBehaviour : public HLBehaviour {
    PLATFORM_REFLECT(FlyingBehaviour, HLBehaviour)
public:
    // Upward force while flying (force mode).
    static inline float FLY_FORCE = 800;
    // Forward part of the take-off kick (force mode).
    static inline float FORWARD_FORCE = 12;

    FlyingBehaviour() = default;
    FlyingBehaviour(const FlyingBehaviour&) = default;

    void Awake() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

    bool IsFlying() const { return _isFlying; }
    // Not busy (climbing), falling, and not already flying.
    bool CanFly() const;
    void StopFlying();

private:
    bool IsBusy() const;
    bool HasFlyBonus() const;

    bool _isFlying = false;
    platform::Ref<Controller> _character;
    platform::Ref<CharacterStat> _characterStat;
};

}  // namespace Hollin
