#pragma once
#include "platform/core/Quaternion.h"
#include "platform/core/Vector3.h"

namespace platform {

class GameObject;
class Scene;
class Transform;

// Deep-copies `original` and its hierarchy into `scene` (the active scene by default) under `parent`,
// at the given world position and rotation. References inside the copied hierarchy are remapped to
// the copies; references outside it are kept. The copy's behaviours wake (Awake, OnEnable) during the
// call when the copy is active.
GameObject* Instantiate(const GameObject& original, Transform* parent, const Vector3& position, const Quaternion& rotation,
                        Scene* scene = nullptr);
// Same, keeping the original's local placement under `parent`.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr, Scene* scene = nullptr);

class Component;
// Copies the component's whole object (as above) and returns the copy's matching component.
Component* InstantiateComponent(const Component& original, Transform* parent, Scene* scene = nullptr);
template <class T>
T* Instantiate(const T& originalComponent, Transform* parent = nullptr, Scene* scene = nullptr) {
    return static_cast<T*>(InstantiateComponent(originalComponent, parent, scene));
}

}  // namespace platform
