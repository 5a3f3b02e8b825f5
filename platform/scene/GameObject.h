#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace platform {

class Scene;

// A GameObject's layer: reads and assigns as an int, and counts every change, so systems that keep a
// copy of layers (physics shapes) can tell at a glance that none changed.
class LayerValue {
public:
    LayerValue(int value = 0) : value_(value) {}
    LayerValue(const LayerValue& o) = default;
    LayerValue& operator=(int value) {
        if (value != value_) {
            value_ = value;
            ++changes_;
        }
        return *this;
    }
    LayerValue& operator=(const LayerValue& o) { return *this = o.value_; }
    operator int() const { return value_; }
    static uint64_t changes() { return changes_; }

private:
    int value_;
    static inline uint64_t changes_ = 0;
};

template <>
struct FieldCodec<LayerValue> {
    static Json Write(const LayerValue& v, WriteContext& w);
    static void Read(LayerValue& v, const Json& j, ReadContext& c);
};

// A named object of a scene with a Transform and components. Created through Scene::CreateGameObject
// or GameObject::Create (in the active scene); owned by its scene.
class GameObject : public Object {
    PLATFORM_REFLECT(GameObject, Object)
public:
    ~GameObject() override;
    GameObject(const GameObject&) = delete;

    // A new empty object in the active scene, under `parent` (a root when null) at the parent's origin.
    static GameObject* Create(const std::string& name = "GameObject", Transform* parent = nullptr);

    std::string name;
    std::string tag = "Untagged";
    LayerValue layer;

    Transform* transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool value);
    bool CompareTag(const std::string& t) const { return tag == t; }
    // Kept when the scene is replaced.
    bool survivesSceneChange() const { return survivesSceneChange_; }

    template <class T>
    T* AddComponent() {
        return static_cast<T*>(Attach(std::make_unique<T>()));
    }
    // Adds a component of a reflected type; null when the type cannot be created.
    Component* AddComponent(const TypeInfo& type);
    // Takes ownership of a component (a copy made by instancing or a fresh one) and runs its lifecycle.
    // Null when waking removed the component again.
    Component* Attach(std::unique_ptr<Component> component);

    // The lookups by class match a component of class T or of a class derived from it. A class with
    // its own reflection table is told by that table (one comparison per component); any other class
    // (an interface, a class that only inherits its base's table) by dynamic_cast.
    template <class T>
    T* GetComponent() const {
        return FindComponent(ComponentFilter<T>());
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        CollectComponents(ComponentFilter<T>(), out);
    }
    // Depth first: this object, then each child before its own descendants' siblings.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        return FindInChildren(ComponentFilter<T>(), includeInactive);
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        CollectInChildren(ComponentFilter<T>(), out, includeInactive);
    }
    // This object, then its parents upward.
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const {
        const ComponentFilter<T> filter;
        for (const GameObject* go = this; go; go = go->ParentObject()) {
            if (!includeInactive && !go->activeInHierarchy_) continue;
            if (auto* c = go->FindComponent(filter)) return c;
        }
        return nullptr;
    }
    Component* GetComponent(const TypeInfo& type) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    bool IsBeingDestroyed() const { return destroying_; }

    // The hierarchy seen from the object (the lookups above use these, so that they compile where the
    // Transform is not yet complete).
    size_t ChildCount() const;
    GameObject* ChildAt(size_t index) const;
    GameObject* ParentObject() const;

private:
    friend class Scene;
    friend class Transform;
    GameObject(Scene& scene, std::string name, size_t components);

    // Tells whether a component is of class T (or derived), and gives it as a T.
    template <class T>
    class ComponentFilter {
    public:
        ComponentFilter() {
            if constexpr (kByTable) type_ = &T::StaticType();
        }
        T* operator()(Component* c) const {
            if constexpr (kByTable)
                return c->GetType().IsA(*type_) ? static_cast<T*>(c) : nullptr;
            else
                return dynamic_cast<T*>(c);
        }

    private:
        static constexpr bool kByTable = HasOwnTypeTable<T> && std::is_base_of_v<Component, T>;
        const TypeInfo* type_ = nullptr;
    };
    template <class T>
    T* FindComponent(const ComponentFilter<T>& filter) const {
        for (const auto& c : components_)
            if (T* t = filter(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void CollectComponents(const ComponentFilter<T>& filter, std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (T* t = filter(c.get())) out.push_back(t);
    }
    template <class T>
    T* FindInChildren(const ComponentFilter<T>& filter, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = FindComponent(filter)) return t;
        for (size_t i = 0, n = ChildCount(); i < n; ++i)
            if (T* t = ChildAt(i)->FindInChildren(filter, includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void CollectInChildren(const ComponentFilter<T>& filter, std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        CollectComponents(filter, out);
        for (size_t i = 0, n = ChildCount(); i < n; ++i) ChildAt(i)->CollectInChildren(filter, out, includeInactive);
    }
    void RecomputeActive(bool parentActive, std::vector<GameObject*>& activated, std::vector<GameObject*>& deactivated);

    Scene* scene_ = nullptr;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool survivesSceneChange_ = false;
    bool destroying_ = false;
    size_t ownerIndex_ = 0;  // slot in the scene's object list
};

template <class T>
T* Component::GetComponent() const { return gameObject_ ? gameObject_->GetComponent<T>() : nullptr; }
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    if (gameObject_) gameObject_->GetComponentsInChildren<T>(out, includeInactive);
    return out;
}

}  // namespace platform
