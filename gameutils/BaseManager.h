#pragma once
#include "platform/core/Reflection.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/ServiceRegistry.h"

namespace Hollin::GameUtils {

class HLManager;
class Ads;

// Base of the utility layer's managers: a two-slot registry (each manager's file adds its slot to the
// fill) and a destruction hook skipped while the application quits.
class BaseManager : public platform::Behaviour {
    PLATFORM_REFLECT(BaseManager, platform::Behaviour)
public:
    static inline platform::Ref<HLManager> HLMANAGER;
    static inline platform::Ref<Ads> CROSSPROMO;

    HLManager* hlManager() const;

    bool isQuitting = false;

    // The registry fill: the root objects in scene order are searched for the empty slots.
    void Awake() override;
    void OnApplicationQuit() override { isQuitting = true; }
    void OnDestroy() override;
    virtual void OnDestroyNotQuitting() {}

    static bool IsInit();
    static void ClearRegistry();

    // The registry fill's slots, as HLBehaviour's: a manager's file adds its slot with
    //   static const BaseManager::RegistrySlot<Ads> registrySlot(BaseManager::CROSSPROMO);
    static platform::ServiceRegistry& Registry();
    template <class T>
    using RegistrySlot = platform::RegistrySlot<BaseManager, T>;
};

}  // namespace Hollin::GameUtils
