#pragma once
#include "platform/core/Reflection.h"
#include "platform/scene/Behaviour.h"

namespace Hollin::GameUtils {

class HLManager;
class Ads;

// Base of the utility layer's managers: a two-slot registry and a destruction hook skipped while the
// application quits.
class BaseManager : public platform::Behaviour {
    HL_REFLECT(BaseManager, platform::Behaviour)
public:
    static inline platform::Ref<HLManager> HLMANAGER;
    static inline platform::Ref<Ads> CROSSPROMO;

    HLManager* hlManager() const;
    Ads* crossPromo() const;

    bool isQuitting = false;

    // The registry fill: the root objects in scene order are searched for the empty slots.
    void Awake() override;
    void OnApplicationQuit() override { isQuitting = true; }
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}

    static bool IsInit();
    static void ClearRegistry();
};

}  // namespace Hollin::GameUtils
