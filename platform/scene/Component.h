#pragma once
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace platform {

class GameObject;
class Transform;

// Something attached to a GameObject. A copy (used by instancing) belongs to no object until the
// instancing attaches it.
class Component : public Object {
    PLATFORM_REFLECT(Component, Object)
public:
    Component() = default;
    Component(const Component& o) : Object(o) {}
    ~Component() override = default;

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool CompareTag(const std::string& t) const { return tag() == t; }

    template <class T> T* GetComponent() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // Called right after the component is attached to its object (before any lifecycle call).
    virtual void OnAttached() {}
    // Checks, once the file this component was read from is built and its references resolved, that
    // what it describes can work; reports each problem through `check` (its place is this component's
    // fields). Nothing has woken yet.
    virtual void CheckAsset(AssetCheck& check) const { (void)check; }

private:
    friend class GameObject;
    GameObject* gameObject_ = nullptr;
};

}  // namespace platform

// The lookups above are defined with GameObject; including it here makes them usable wherever a
// component is.
#include "platform/scene/GameObject.h"
