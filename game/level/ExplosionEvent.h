#pragma once
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/physics/Collider.h"
#include "platform/scene/Transform.h"

namespace Hollin {

// A blast without a prop: every time its object is switched on (also when created switched on) it
// throws down every character in the sphere of `radius` around `center` and pushes the bodies there.
class ExplosionEvent : public HLBehaviour {
    PLATFORM_REFLECT(ExplosionEvent, HLBehaviour)
public:
    float radius = 3;
    float force = 5;
    int maxElements = 50;
    int layerMask = ~0;
    platform::Ref<platform::Transform> center;

    void Awake() override;
    void OnEnable() override;
    void CheckAsset(platform::AssetCheck& check) const override { CheckRadius(check, radius); }
    // For the asset checks of whatever blasts: a radius the physics can search a sphere of.
    static void CheckRadius(platform::AssetCheck& check, float radius);

    // The blast shared with the explosives: the colliders overlapping the sphere (at most as many as
    // `buffer` holds, written into it), in the order found. A character falls as an infected ragdoll
    // and each of its active bodies gets the engine's explosion force; another object with a body gets
    // the force. The buffer keeps references, which read empty once a caught collider is destroyed.
    static void Blast(const platform::Vector3& centre, float radius, float force, int layerMask,
                      std::vector<platform::Ref<platform::Collider>>& buffer);

private:
    std::vector<platform::Ref<platform::Collider>> _collidersArray;
};

}  // namespace Hollin
