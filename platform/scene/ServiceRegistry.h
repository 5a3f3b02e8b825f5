#pragma once
// Class-wide slots that each hold the one live component of a class (a service), filled by searching
// the scene rather than looked up at the point of use.
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/Object.h"
#include "platform/scene/GameObject.h"

namespace platform {

class Scene;

// The fills of one base class's slots. A base keeps its registry in a function (its slots register
// from many files at static initialisation, in no order between files).
class ServiceRegistry {
public:
    void AddFill(std::function<void(GameObject* root)> fill) { fills_.push_back(std::move(fill)); }
    void AddLink(std::function<void()> link) { links_.push_back(std::move(link)); }

    // Runs every link, then, unless `complete()` already holds, walks the root objects of `scene` in order
    // through every fill until it does. Once the slots are complete this costs the links and one test.
    void Fill(const Scene& scene, bool (*complete)()) const;

private:
    std::vector<std::function<void(GameObject*)>> fills_;
    std::vector<std::function<void()>> links_;
};

// A service's slot in the registry of `Owner` (a base with `static ServiceRegistry& Registry()`),
// defined once in the service's own file:
//   static const HLBehaviour::RegistrySlot<Game> registrySlot(HLBehaviour::GAME);
// While the slot is empty (nothing, or a destroyed object), each root object is searched with its
// descendants, inactive ones included, for the first component of class T.
template <class Owner, class T>
struct RegistrySlot {
    explicit RegistrySlot(Ref<T>& slot) {
        Owner::Registry().AddFill([&slot](GameObject* root) {
            if (!slot) slot = root->template GetComponentInChildren<T>(true);
        });
    }
};

// A slot of `Owner` copied from elsewhere at every fill, before the search.
template <class Owner>
struct RegistryLink {
    explicit RegistryLink(std::function<void()> link) { Owner::Registry().AddLink(std::move(link)); }
};

}  // namespace platform
