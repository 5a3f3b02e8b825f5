#include "platform/scene/Instantiate.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace platform {

namespace {

using CopyPair = std::pair<const Object*, Object*>;

struct CopyBuilder {
    Scene& dst;
    std::vector<CopyPair> order;  // each original and its copy, in the order copied
    std::vector<Component*> cloned;

    void Add(const Object* from, Object* to) { order.emplace_back(from, to); }

    // Sizes the tables for a copy of `src` and its hierarchy at once.
    void Reserve(const GameObject& src) {
        size_t objects = 0, components = 0;
        Count(src, objects, components);
        order.reserve(order.size() + objects + components);
        cloned.reserve(cloned.size() + components);
    }
    static void Count(const GameObject& src, size_t& objects, size_t& components) {
        ++objects;
        components += src.components().size();
        for (Transform* child : src.transform()->children()) Count(*child->gameObject(), objects, components);
    }

    GameObject* Copy(const GameObject& src, Transform* parent) {
        GameObject* go = dst.CreateGameObject(src.name, parent, src.components().size());
        // A copy's root stays inactive while it is built: nothing may wake before the whole hierarchy
        // exists and its references point at the copies.
        if (!parent) go->SetActive(false);
        go->tag = src.tag;
        go->layer = src.layer;
        go->transform()->ReserveChildren(src.transform()->children().size());
        Add(&src, go);
        const Transform* st = src.transform();
        go->transform()->SetLocalPosition(st->localPosition());
        go->transform()->SetLocalRotation(st->localRotation());
        go->transform()->SetLocalScale(st->localScale());
        Add(st, go->transform());
        for (const auto& c : src.components()) {
            if (c.get() == st) continue;
            const TypeInfo& type = c->GetType();
            if (!type.clone) {
                Log::Error("Instantiate: component " + type.name + " on " + src.transform()->GetPath() + " cannot be copied");
                continue;
            }
            auto copy = std::unique_ptr<Component>(static_cast<Component*>(type.clone(*c)));
            Component* attached = go->Attach(std::move(copy));
            Add(c.get(), attached);
            cloned.push_back(attached);
        }
        return go;
    }

    void CopyChildren(const GameObject& src, GameObject& copy) {
        for (Transform* child : src.transform()->children()) {
            GameObject* c = Copy(*child->gameObject(), copy.transform());
            c->SetActive(child->gameObject()->activeSelf());
            CopyChildren(*child->gameObject(), *c);
        }
    }
};

// Points references to originals at their copies. The pairs are sorted by original for the lookups.
class Remapper : public RefVisitor {
public:
    explicit Remapper(std::vector<CopyPair>& pairs) : pairs_(pairs) {
        std::sort(pairs_.begin(), pairs_.end(), [](const CopyPair& a, const CopyPair& b) { return a.first < b.first; });
    }
    void Visit(RefBase& ref) override {
        const Object* target = ref.GetObject();
        auto it = std::lower_bound(pairs_.begin(), pairs_.end(), target,
                                   [](const CopyPair& p, const Object* o) { return p.first < o; });
        if (it != pairs_.end() && it->first == target) ref.SetObject(it->second);
    }

private:
    std::vector<CopyPair>& pairs_;
};

void RemapCopies(CopyBuilder& b, std::vector<CopyPair>* keepOrder) {
    // The copy order is handed out when asked for; otherwise the list itself is sorted.
    std::vector<CopyPair> sorted;
    if (keepOrder) sorted = b.order;
    Remapper remap(keepOrder ? sorted : b.order);
    for (Component* c : b.cloned) detail::VisitFields(c->GetType(), c, remap);
    if (keepOrder) *keepOrder = std::move(b.order);
}

}  // namespace

GameObject* Scene::InstantiateCopy(const GameObject& original, Transform* parent, const Vector3* position,
                                   const Quaternion* rotation, std::vector<std::pair<const Object*, Object*>>* copies) {
    CopyBuilder b{*this, {}, {}};
    b.Reserve(original);
    // The copy is built detached and inactive, so no behaviour wakes before every reference is remapped.
    GameObject* root = b.Copy(original, nullptr);
    b.CopyChildren(original, *root);
    RemapCopies(b, copies);

    if (parent && parent->gameObject()->scene() == this) root->transform()->SetParent(parent, false);
    if (position) root->transform()->SetPosition(*position);
    if (rotation) root->transform()->SetRotation(*rotation);
    RefBase alive(root);
    root->SetActive(original.activeSelf());
    // A behaviour of the copy may have removed the copy while waking.
    return alive.IsAlive() ? root : nullptr;
}

std::vector<GameObject*> Scene::InstantiateAll(const std::vector<const GameObject*>& originals) {
    CopyBuilder b{*this, {}, {}};
    std::vector<GameObject*> roots;
    for (const GameObject* original : originals) b.Reserve(*original);
    for (const GameObject* original : originals) {
        GameObject* root = b.Copy(*original, nullptr);
        b.CopyChildren(*original, *root);
        roots.push_back(root);
    }
    RemapCopies(b, nullptr);
    // Waking one root may remove another (or itself): only the roots still there wake and are returned.
    std::vector<RefBase> alive(roots.begin(), roots.end());
    std::vector<GameObject*> live;
    for (size_t i = 0; i < roots.size(); ++i)
        if (alive[i].IsAlive()) roots[i]->SetActive(originals[i]->activeSelf());
    for (size_t i = 0; i < roots.size(); ++i)
        if (alive[i].IsAlive()) live.push_back(roots[i]);
    return live;
}

GameObject* Instantiate(const GameObject& original, Transform* parent, const Vector3& position, const Quaternion& rotation,
                        Scene* scene) {
    Scene& dst = scene ? *scene : Engine::ActiveScene();
    return dst.InstantiateCopy(original, parent, &position, &rotation, nullptr);
}

GameObject* Instantiate(const GameObject& original, Transform* parent, Scene* scene) {
    Scene& dst = scene ? *scene : Engine::ActiveScene();
    return dst.InstantiateCopy(original, parent, nullptr, nullptr, nullptr);
}

Component* InstantiateComponent(const Component& original, Transform* parent, Scene* scene) {
    Scene& dst = scene ? *scene : Engine::ActiveScene();
    std::vector<std::pair<const Object*, Object*>> copies;
    dst.InstantiateCopy(*original.gameObject(), parent, nullptr, nullptr, &copies);
    for (auto& [from, to] : copies)
        if (from == &original) return static_cast<Component*>(to);
    return nullptr;
}

}  // namespace platform
