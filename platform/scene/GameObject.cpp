#include "platform/scene/GameObject.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace platform {

Json FieldCodec<LayerValue>::Write(const LayerValue& v, WriteContext& w) { return FieldCodec<int>::Write(int(v), w); }

void FieldCodec<LayerValue>::Read(LayerValue& v, const Json& j, ReadContext& c) {
    int value = 0;
    FieldCodec<int>::Read(value, j, c);
    v = value;
}

PLATFORM_DEFINE_TYPE(GameObject)
void GameObject::Reflect(TypeBuilder<GameObject>& t) {
    t.Field("name", &GameObject::name).Field("tag", &GameObject::tag).Field("layer", &GameObject::layer);
}

GameObject::GameObject(Scene& scene, std::string n, size_t components) : name(std::move(n)), scene_(&scene) {
    components_.reserve(components);
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->gameObject_ = this;
    components_.push_back(std::move(t));
}

GameObject::~GameObject() {
    // Components go in reverse order so that a behaviour never outlives the transform it sits on.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(const std::string& n, Transform* parent) {
    return Engine::ActiveScene().CreateGameObject(n, parent);
}

void GameObject::SetActive(bool value) {
    activeSelf_ = value;
    Transform* p = transform_->parent();
    bool parentActive = p ? p->gameObject()->activeInHierarchy() : true;
    // Pre-order walk so that parents wake before their children, as a copy built top down would.
    std::vector<GameObject*> activated, deactivated;
    RecomputeActive(parentActive, activated, deactivated);
    if (!scene_->isLive()) return;
    // A behaviour woken or stopped here may destroy objects of this walk (a duplicate singleton
    // removes its whole object while waking): hold them by handle and skip the ones that are gone.
    std::vector<RefBase> down(deactivated.begin(), deactivated.end());
    std::vector<RefBase> up(activated.begin(), activated.end());
    for (const RefBase& go : down)
        if (go.IsAlive()) scene_->OnDeactivated(static_cast<GameObject*>(go.GetObject()));
    for (const RefBase& go : up)
        if (go.IsAlive()) scene_->OnActivated(static_cast<GameObject*>(go.GetObject()));
}

void GameObject::RecomputeActive(bool parentActive, std::vector<GameObject*>& activated,
                                 std::vector<GameObject*>& deactivated) {
    bool now = parentActive && activeSelf_;
    if (now != activeInHierarchy_) {
        activeInHierarchy_ = now;
        (now ? activated : deactivated).push_back(this);
    }
    for (Transform* child : transform_->children()) child->gameObject()->RecomputeActive(now, activated, deactivated);
}

Component* GameObject::AddComponent(const TypeInfo& type) {
    if (!type.create || !type.IsA(Component::StaticType())) return nullptr;
    return Attach(std::unique_ptr<Component>(static_cast<Component*>(type.create())));
}

Component* GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    components_.push_back(std::move(component));
    c->OnAttached();
    RefBase alive(c);
    if (auto* b = AsBehaviour(c)) {
        if (scene_->isLive()) {
            scene_->RegisterBehaviour(b);
            if (activeInHierarchy_) scene_->OnActivated(this);  // wakes just the new behaviour
        }
    }
    // Waking may have removed the component (or its whole object): then there is nothing to return.
    return alive.IsAlive() ? c : nullptr;
}

size_t GameObject::ChildCount() const { return transform_->children().size(); }
GameObject* GameObject::ChildAt(size_t index) const { return transform_->children()[index]->gameObject(); }
GameObject* GameObject::ParentObject() const {
    Transform* p = transform_->parent();
    return p ? p->gameObject() : nullptr;
}

Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (c->GetType().IsA(type)) return c.get();
    return nullptr;
}

}  // namespace platform
