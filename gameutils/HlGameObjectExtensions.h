#pragma once
#include <string>

#include "platform/scene/GameObject.h"

namespace Hollin::GameUtils {

// Containers and searches by name on scene objects.
class HlGameObjectExtensions {
public:
    // A new empty object named `n`, child of `that`, at the world origin with no rotation and unit scale.
    static platform::GameObject* AddGameObject(platform::GameObject* that, const std::string& n);
    // The same with a new component of type T, the object named after T when `n` is empty.
    template <class T>
    static T* AddGameObject(platform::GameObject* that, const std::string& n = "") {
        platform::GameObject* go = AddGameObject(that, n.empty() ? T::StaticType().name : n);
        return go->AddComponent<T>();
    }
    // The first direct child (inactive ones included) named exactly `n`.
    static platform::GameObject* GetChildGameObjectByName(platform::GameObject* that, const std::string& n, bool assert);
    // The first descendant named `n`, depth first: each child before its own descendants.
    static platform::GameObject* GetChildGameObjectByNameRec(platform::GameObject* that, const std::string& n, bool assert);
};

}  // namespace Hollin::GameUtils
