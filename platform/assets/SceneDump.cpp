/*
 * Writes a scene's objects and the registered types' static values as JSON. Objects walks each
 * root depth first into one flat array, and a DumpContext handed to the field writers turns every
 * reference they pass it into a short description from Reference.
 */
#include "platform/assets/SceneDump.h"

#include "platform/assets/Resources.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Scene.h"

namespace platform {

namespace {

class DumpContext : public WriteContext {
public:
    // Describes the target without writing its fields, so objects that refer to each other do not
    // send the dump round in circles.
    Json RefToJson(const Object* target) override { return SceneDump::Reference(target); }
};

void DumpObject(const GameObject* go, Json& out, DumpContext& ctx) {
    const Transform* t = go->transform();
    Json o = Json::object();
    o["path"] = t->GetPath();
    o["id"] = go->GetInstanceID();
    o["activeSelf"] = go->activeSelf();
    o["activeInHierarchy"] = go->activeInHierarchy();
    o["tag"] = go->tag;
    std::string layerName = LayerMask::LayerToName(go->layer);
    // A layer without a name is written as its number.
    o["layer"] = layerName.empty() ? Json(int(go->layer)) : Json(layerName);
    o["position"] = FieldCodec<Vector3>::Write(t->position(), ctx);
    o["rotation"] = FieldCodec<Quaternion>::Write(t->rotation(), ctx);
    o["scale"] = FieldCodec<Vector3>::Write(t->lossyScale(), ctx);
    Json comps = Json::object();
    for (const auto& c : go->components()) {
        const TypeInfo& type = c->GetType();
        std::string key = type.name;
        // Repeated component types get numbered keys so that none overwrites another:
        // "BoxCollider", "BoxCollider#2", "BoxCollider#3".
        for (int n = 2; comps.contains(key); ++n) key = type.name + "#" + std::to_string(n);
        comps[key] = detail::WriteFields(type, c.get(), ctx);
    }
    o["components"] = std::move(comps);
    // Added before the children, so a parent precedes its descendants; nesting shows only in
    // "path".
    out.push_back(std::move(o));
    for (const Transform* child : t->children()) DumpObject(child->gameObject(), out, ctx);
}

}  // namespace

Json SceneDump::Reference(const Object* target) {
    if (!target) return nullptr;
    if (auto* a = dynamic_cast<const Asset*>(target)) return Json{{"asset", a->assetPath}};
    const GameObject* go = dynamic_cast<const GameObject*>(target);
    const Component* comp = dynamic_cast<const Component*>(target);
    if (comp) go = comp->gameObject();
    // Neither an asset nor tied to a game object, so the instance id is all there is to give.
    if (!go) return Json{{"id", target->GetInstanceID()}};
    Json r = Json::object();
    // Outside the live scene, the path alone does not tell which template is meant, so the root's
    // resource path is added; it is empty when that root is not a loaded template.
    if (!go->scene() || !go->scene()->isLive()) {
        std::string path = Resources::PathOf(go->transform()->root()->gameObject());
        r["asset"] = path;
    }
    // For a component this is its own id, while "path" is that of its game object.
    r["id"] = target->GetInstanceID();
    r["path"] = go->transform()->GetPath();
    if (comp) r["type"] = comp->GetType().name;
    return r;
}

Json SceneDump::Objects(const Scene& scene) {
    DumpContext ctx;
    Json out = Json::array();
    for (const GameObject* root : scene.GetRootGameObjects()) DumpObject(root, out, ctx);
    return out;
}

Json SceneDump::Statics() {
    DumpContext ctx;
    Json out = Json::object();
    for (const TypeInfo* type : TypeRegistry::All()) {
        // Types without statics are left out instead of appearing as empty objects.
        if (type->statics.empty()) continue;
        Json s = Json::object();
        for (const auto& st : type->statics) s[st.name] = st.write(ctx);
        out[type->name] = std::move(s);
    }
    return out;
}

}  // namespace platform
