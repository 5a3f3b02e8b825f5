#pragma once
#include <functional>

#include "platform/core/Reflection.h"
#include "platform/scene/Behaviour.h"

namespace Hollin::GameUtils {

class HLManager;
class Ads;

// Base of the utility layer's managers: a two-slot registry (each manager's file defines its accessor
// and adds its slot to the fill) and a destruction hook skipped while the
// application quits.
class BaseManager : public platform::Behaviour {
    PLATFORM_REFLECT(BaseManager, platform::Behaviour)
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

    // A manager's place in the registry fill, defined once in the manager's own file (as
    // HLBehaviour::RegistrySlot): the root objects in scene order are searched for it while its slot is empty.
    template <class T>
    struct RegistrySlot {
        explicit RegistrySlot(platform::Ref<T>& slot) {
            AddFill([&slot](platform::GameObject* root) {
                if (!slot) slot = root->template GetComponentInChildren<T>(true);
            });
        }
    };
    static void AddFill(std::function<void(platform::GameObject* root)> fill);
};

}  // namespace Hollin::GameUtils
