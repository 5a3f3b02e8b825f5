/*
 * Turns JSON text into a scene hierarchy or a single data asset, refusing what it does not
 * understand with an error that names the place. Parse runs CheckText before the JSON parser.
 * ReadObjects then builds the tree through Build and ReadComponent, which leave references queued
 * in the FileContext; these are resolved when the whole hierarchy stands, and the checks follow.
 * If a step throws, ReadObjects destroys what it built and passes the error on. ReadAsset takes
 * the same path for one Asset, without a scene.
 */
#include "platform/assets/AssetReader.h"

#include <cmath>
#include <set>
#include <vector>

#include "platform/assets/ContentFile.h"
#include "platform/assets/Resources.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Layers.h"
#include "platform/scene/Scene.h"

namespace platform {

namespace {

// A reference waiting for its target to exist. `ref` points into the component or asset being
// read, so that object must stay alive and its field must not move until Resolve has run. `value`
// is a copy and does not depend on the document.
struct PendingRef {
    RefBase* ref;
    Json value;
    const TypeInfo* target;
    std::string place;
};

class FileContext : public ReadContext {
public:
    using ReadContext::ReadContext;
    std::vector<PendingRef> pending;
    std::vector<std::pair<RefBase, std::string>> read;  // components read from this file, with their place
    void ResolveLater(RefBase& ref, const Json& value, const TypeInfo& target) override {
        // The place is stored now because the scopes around this field have ended by the time
        // Resolve reports an error.
        pending.push_back({&ref, value, &target, Place()});
    }
    void At(const std::string& place) { SetPlace(place); }
};

// A new key handled in Build must be listed here too, or Build refuses the file before it gets to
// it.
const std::set<std::string> kObjectKeys = {"name", "tag", "layer", "active", "position", "rotation",
                                           "scale", "components", "children", "template"};

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

void ReadComponent(const Json& j, GameObject& go, FileContext& c) {
    if (!j.is_object()) c.Fail(std::string("expected a component {\"type\": ..., \"fields\": {...}}, found ") +
                               JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "type" && it.key() != "fields") {
            ReadContext::Scope s(c, "." + it.key());
            c.Fail("unknown key " + Quote(it.key()) + " (a component has \"type\" and \"fields\")");
        }
    if (!j.contains("type") || !j["type"].is_string()) c.Fail("component without a \"type\" name");
    std::string typeName = j["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    // Find gives null for an unknown name, so this test has to come before the other uses of
    // `type`.
    if (!type || !type->IsA(Component::StaticType())) c.Fail("unknown component type " + Quote(typeName));
    if (type->IsA(Transform::StaticType())) c.Fail("the transform is set by position, rotation and scale");
    if (!type->create) c.Fail("component type " + Quote(typeName) + " cannot be created (abstract)");
    // The component is added before its fields are read, so they are filled in where it will live
    // and queued references point at its final members.
    Component* comp = go.AddComponent(*type);
    // Recorded even when there are no "fields", so that CheckAsset also runs on a component left
    // at its defaults.
    c.read.emplace_back(RefBase(comp), c.Place() + ".fields");
    if (j.contains("fields")) {
        ReadContext::Scope s(c, ".fields");
        detail::ReadFields(*type, comp, j["fields"], c);
    }
}

// Creates one object and, recursively, its children. Keys are checked first, so a misspelt one
// fails before anything is created for this object. The rest is applied on top of a new object or
// a template copy, and keys that are absent leave what that object already has.
GameObject* Build(const Json& j, Scene& scene, Transform* parent, FileContext& c) {
    if (!j.is_object()) c.Fail(std::string("expected an object, found ") + JsonTypeName(j));
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!kObjectKeys.count(it.key())) {
            ReadContext::Scope s(c, "." + it.key());
            c.Fail("unknown key " + Quote(it.key()));
        }
    std::string name = "GameObject";
    if (j.contains("name")) {
        ReadContext::Scope s(c, ".name");
        FieldCodec<std::string>::Read(name, j["name"], c);
    }
    GameObject* go = nullptr;
    if (j.contains("template")) {
        ReadContext::Scope s(c, ".template");
        std::string path;
        FieldCodec<std::string>::Read(path, j["template"], c);
        if (!StaysInsideAssets(path)) c.Fail("the template " + Quote(path) + " is outside the asset folder");
        GameObject* tpl = Resources::LoadTemplate(path);
        if (!tpl) c.Fail("no template " + Quote(path));
        // The copy is the starting point: later keys override its values, and components and
        // children listed in the file are added to those it brought. Its name is replaced only
        // when the file gives one.
        go = scene.InstantiateCopy(*tpl, parent, nullptr, nullptr, nullptr);
        if (j.contains("name")) go->name = name;
    } else {
        go = scene.CreateGameObject(name, parent);
    }
    if (j.contains("tag")) {
        ReadContext::Scope s(c, ".tag");
        FieldCodec<std::string>::Read(go->tag, j["tag"], c);
    }
    if (j.contains("layer")) {
        ReadContext::Scope s(c, ".layer");
        const Json& l = j["layer"];
        if (l.is_string()) {
            int layer = LayerMask::NameToLayer(l.get<std::string>());
            if (layer < 0) c.Fail("unknown layer " + Quote(l.get<std::string>()));
            go->layer = layer;
        } else if (l.is_number_integer() && l.get<long long>() >= 0 && l.get<long long>() < LayerMask::kLayerCount) {
            // The range is tested as long long before narrowing to int; 4294967296 is refused
            // instead of wrapping to layer 0.
            go->layer = l.get<int>();
        } else {
            c.Fail("expected a layer name or a number from 0 to 31");
        }
    }
    Transform* t = go->transform();
    auto withinWorld = [&](const Vector3& v, const char* what) {
        // Written as a negated <= so that NaN, which fails each comparison, is refused along with
        // values that are too large.
        if (!(std::fabs(v.x) <= AssetReader::kMaxCoordinate && std::fabs(v.y) <= AssetReader::kMaxCoordinate &&
              std::fabs(v.z) <= AssetReader::kMaxCoordinate))
            c.Fail(std::string(what) + " beyond +-" + std::to_string(int(AssetReader::kMaxCoordinate)) + " along an axis");
    };
    if (j.contains("position")) {
        ReadContext::Scope s(c, ".position");
        Vector3 v;
        FieldCodec<Vector3>::Read(v, j["position"], c);
        withinWorld(v, "a position");
        t->SetLocalPosition(v);
    }
    if (j.contains("rotation")) {
        ReadContext::Scope s(c, ".rotation");
        Quaternion q;
        FieldCodec<Quaternion>::Read(q, j["rotation"], c);
        t->SetLocalRotation(q);
    }
    if (j.contains("scale")) {
        ReadContext::Scope s(c, ".scale");
        Vector3 v;
        FieldCodec<Vector3>::Read(v, j["scale"], c);
        withinWorld(v, "a scale");
        t->SetLocalScale(v);
    }
    if (j.contains("components")) {
        ReadContext::Scope s(c, ".components");
        const Json& comps = j["components"];
        if (!comps.is_array()) c.Fail("expected an array of components");
        for (size_t i = 0; i < comps.size(); ++i) {
            // The type name is added to the place for the reader of an error, as in "[0]
            // (PositionConstraint)". It is tested with care because the entry has not been
            // validated yet.
            std::string type = comps[i].is_object() && comps[i].contains("type") && comps[i]["type"].is_string()
                                   ? " (" + comps[i]["type"].get<std::string>() + ")"
                                   : "";
            ReadContext::Scope si(c, "[" + std::to_string(i) + "]" + type);
            ReadComponent(comps[i], *go, c);
        }
    }
    if (j.contains("children")) {
        ReadContext::Scope s(c, ".children");
        const Json& kids = j["children"];
        if (!kids.is_array()) c.Fail("expected an array of child objects");
        for (size_t i = 0; i < kids.size(); ++i) {
            std::string childName = kids[i].is_object() && kids[i].contains("name") && kids[i]["name"].is_string()
                                        ? " (" + kids[i]["name"].get<std::string>() + ")"
                                        : "";
            ReadContext::Scope si(c, "[" + std::to_string(i) + "]" + childName);
            // The recursion is as deep as the document's nesting, which Parse limits beforehand.
            Build(kids[i], scene, t, c);
        }
    }
    // Applied last, so the switch acts on an object that already has its components and children.
    if (j.contains("active")) {
        ReadContext::Scope s(c, ".active");
        bool active = true;
        FieldCodec<bool>::Read(active, j["active"], c);
        go->SetActive(active);
    }
    return go;
}

// Points `ref` at what `value` names; refuses what leads nowhere.
void Resolve(PendingRef& p, const std::vector<GameObject*>& roots, FileContext& c) {
    // Errors below should name the field that held the reference, not the place where reading
    // ended.
    c.At(p.place);
    const Json& v = p.value;
    const TypeInfo& target = *p.target;
    if (v.is_null()) {
        p.ref->SetObject(nullptr);
        return;
    }
    if (v.is_object()) {
        // The size test refuses extra keys beside "asset".
        if (v.size() != 1 || !v.contains("asset") || !v["asset"].is_string())
            c.Fail("expected a reference: null, an object path, or {\"asset\": path}");
        std::string path = v["asset"].get<std::string>();
        if (!StaysInsideAssets(path)) c.Fail("the asset " + Quote(path) + " is outside the asset folder");
        Object* o = Resources::Load(path, target);
        if (!o) c.Fail("no " + target.name + " asset " + Quote(path));
        p.ref->SetObject(o);
        return;
    }
    if (!v.is_string()) c.Fail(std::string("expected a reference: null, an object path, or {\"asset\": path}, found ") +
                                JsonTypeName(v));
    // A string is an object path, so an asset type given as a string gets a hint about the right
    // form instead of a failed search.
    if (target.IsA(Asset::StaticType())) c.Fail("a " + target.name + " is referenced as {\"asset\": path}");
    std::string path = v.get<std::string>();
    // "Player/Arm/Hand" splits into root "Player" and rest "Arm/Hand"; "Player" alone leaves the
    // rest empty and means the root itself.
    std::string rootName = path.substr(0, path.find('/'));
    std::string rest = path.size() > rootName.size() ? path.substr(rootName.size() + 1) : "";
    GameObject* found = nullptr;
    // Roots may share a name, so the search goes on to the next one when the rest of the path is
    // not found below this one; the first full match wins. ReadAsset passes no roots, so object
    // paths in a data asset end in the error below.
    for (GameObject* r : roots)
        if (r->name == rootName) {
            Transform* t = rest.empty() ? r->transform() : r->transform()->Find(rest);
            if (t) {
                found = t->gameObject();
                break;
            }
        }
    if (!found) c.Fail("no object at " + Quote(path));
    if (target.IsA(GameObject::StaticType())) {
        p.ref->SetObject(found);
    } else if (Component* comp = found->GetComponent(target)) {
        p.ref->SetObject(comp);
    } else {
        c.Fail("object " + Quote(path) + " has no " + target.name);
    }
}

}  // namespace

namespace {
std::string LineColumn(int line, int col) { return "line " + std::to_string(line) + ", column " + std::to_string(col); }

// The text of a key as the parser will see it (escapes decoded); the raw text when it cannot be decoded,
// which the parser then refuses.
std::string KeyText(const std::string& raw) {
    if (raw.find('\\') == std::string::npos) return raw;
    try {
        return Json::parse("\"" + raw + "\"").get<std::string>();
    } catch (const Json::exception&) {
        return raw;
    }
}

// Looks at the text before the parser (and the reader after it, both of which recurse) sees it, and
// refuses what the parser would pass over: nesting deeper than the limit (so a hostile file cannot
// exhaust the stack), a NUL byte (the parser stops there and ignores the rest of the file) and a key
// given twice in one object (the parser keeps the last in silence).
void CheckText(const std::string& file, const std::string& text) {
    // One entry per bracket still open; `keys` is filled only for objects.
    struct Open {
        bool object;
        std::set<std::string> keys;
    };
    std::vector<Open> open;
    int line = 1, col = 0;
    bool inString = false, escaped = false;
    std::string str;                // the string being read, or the last one read
    int strLine = 0, strCol = 0;    // where it began
    bool strDone = false;           // the last token was a string (it is a key when a colon follows)
    for (char ch : text) {
        if (ch == '\n') {
            ++line;
            col = 0;
        } else {
            // Columns count bytes from 1, so a character of several bytes in UTF-8 advances by
            // more than one.
            ++col;
        }
        if (ch == '\0') throw AssetError(file, LineColumn(line, col), "a NUL byte in the text (the file must end with its JSON)");
        if (inString) {
            // The character after a backslash is taken as it is, so an escaped quote does not end
            // the string. `str` keeps the raw escapes, which KeyText decodes later.
            if (escaped) escaped = false;
            else if (ch == '\\') escaped = true;
            else if (ch == '"') {
                inString = false;
                strDone = true;
                continue;
            }
            str += ch;
            continue;
        }
        if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') continue;
        // A colon right after a string, with at most whitespace between, marks that string as a
        // key of the innermost object. The set's insert reports false when the key is already
        // there.
        if (ch == ':' && strDone && !open.empty() && open.back().object) {
            if (!open.back().keys.insert(KeyText(str)).second)
                throw AssetError(file, LineColumn(strLine, strCol),
                                 "the key \"" + str + "\" is given twice in one object");
        }
        // Reached by each token outside a string, so a string followed by a comma or bracket is no
        // longer taken for a key.
        strDone = false;
        if (ch == '"') {
            inString = true;
            str.clear();
            strLine = line, strCol = col;
        } else if (ch == '[' || ch == '{') {
            open.push_back({ch == '{', {}});
            // Tested after the push: exactly kMaxNesting levels pass and one more is refused.
            if (static_cast<int>(open.size()) > AssetReader::kMaxNesting)
                throw AssetError(file, LineColumn(line, col),
                                 "nested deeper than " + std::to_string(AssetReader::kMaxNesting) +
                                     " levels of arrays and objects");
        } else if ((ch == ']' || ch == '}') && !open.empty()) {
            // The kind of bracket is not compared; mismatched pairs are left for the parser to
            // refuse.
            open.pop_back();
        }
    }
}
}  // namespace

// A static inside the function is built on first use, so code can add checks during static
// initialisation whatever order the files are initialised in.
std::vector<AssetReader::SceneCheck>& AssetReader::SceneChecks() {
    static std::vector<SceneCheck> checks;
    return checks;
}

Json AssetReader::Parse(const std::string& file, const std::string& text) {
    CheckText(file, text);
    try {
        return Json::parse(text);
    } catch (const Json::parse_error& e) {
        // Turn the byte offset into a line and column a person can find.
        size_t offset = e.byte > 0 ? e.byte - 1 : 0;
        int line = 1, col = 1;
        for (size_t i = 0; i < offset && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        auto pos = what.find("parse error");
        throw AssetError(file, "line " + std::to_string(line) + ", column " + std::to_string(col),
                         "malformed JSON (" + (pos == std::string::npos ? what : what.substr(pos)) + ")");
    } catch (const Json::exception& e) {
        // A number too large for any type ("number overflow parsing '1e400'"): place it by its text.
        std::string what = e.what();
        std::string place;
        // The offending number stands between the first and last quote of the message. If it
        // cannot be found in the text, the place stays empty and the message alone is reported.
        auto open = what.find('\''), close = what.rfind('\'');
        if (open != std::string::npos && close > open) {
            size_t at = text.find(what.substr(open + 1, close - open - 1));
            if (at != std::string::npos) {
                int line = 1, col = 1;
                for (size_t i = 0; i < at; ++i) {
                    if (text[i] == '\n') {
                        ++line;
                        col = 1;
                    } else {
                        ++col;
                    }
                }
                place = "line " + std::to_string(line) + ", column " + std::to_string(col);
            }
        }
        // Cuts the library's bracketed prefix, keeping the part meant for people.
        auto pos = what.find("] ");
        throw AssetError(file, place, "unreadable JSON (" + (pos == std::string::npos ? what : what.substr(pos + 2)) + ")");
    }
}

Json AssetReader::ParseFile(const std::string& file) { return Parse(file, ReadContentFile(file)); }

std::vector<GameObject*> AssetReader::ReadObjects(const std::string& file, const Json& doc, Scene& scene) {
    FileContext c(file);
    std::vector<GameObject*> roots;
    // Roots from this index on are taken as built by this file. `roots` cannot serve for the
    // cleanup, since a Build that throws has not returned its object.
    const size_t rootsBefore = scene.GetRootGameObjects().size();
    try {
        if (doc.is_object() && doc.contains("type")) {
            // An object description has no "type" key, so its presence selects the scene form;
            // otherwise the document itself is the single root.
            if (doc["type"] != "Scene") c.Fail("a " + doc["type"].dump() + " asset is not an object hierarchy");
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (it.key() != "type" && it.key() != "roots") {
                    ReadContext::Scope s(c, it.key());
                    c.Fail("unknown key " + Quote(it.key()) + " (a scene has \"type\" and \"roots\")");
                }
            ReadContext::Scope s(c, "roots");
            if (!doc.contains("roots") || !doc["roots"].is_array()) c.Fail("expected an array of root objects");
            const Json& rs = doc["roots"];
            for (size_t i = 0; i < rs.size(); ++i) {
                std::string n = rs[i].is_object() && rs[i].contains("name") && rs[i]["name"].is_string()
                                    ? " (" + rs[i]["name"].get<std::string>() + ")"
                                    : "";
                ReadContext::Scope si(c, "[" + std::to_string(i) + "]" + n);
                roots.push_back(Build(rs[i], scene, nullptr, c));
            }
        } else {
            roots.push_back(Build(doc, scene, nullptr, c));
        }
        // Runs after the last root is built, so a reference may point to an object that comes
        // later in the file or under another root.
        for (auto& p : c.pending) Resolve(p, roots, c);
        AssetCheck check(file);
        for (auto& [comp, place] : c.read) {
            // A component can be gone by now, which is why the list holds RefBase and not bare
            // pointers.
            if (!comp.IsAlive()) continue;
            check.At(place);
            static_cast<Component*>(comp.GetObject())->CheckAsset(check);
        }
        check.At("");
        // These checks look at whole scenes, so a document holding a single object skips them.
        for (const auto& fn : SceneChecks())
            if (doc.is_object() && doc.contains("type")) fn(roots, check);
        // Still inside the try, so an error thrown here also removes the objects.
        check.Finish();
    } catch (...) {
        // Remove whatever was built of this file, half-built objects included.
        std::vector<RefBase> built;
        const auto& all = scene.GetRootGameObjects();
        // Collected before destroying, because DestroyImmediate changes the list that `all` refers
        // to. The IsAlive test covers a root that went away together with an earlier one.
        for (size_t i = rootsBefore; i < all.size(); ++i) built.emplace_back(all[i]);
        for (auto& r : built)
            if (r.IsAlive()) scene.DestroyImmediate(r.GetObject());
        throw;
    }
    return roots;
}

// Creates and fills one data asset and hands ownership to the caller. Errors are thrown, so the
// returned pointer is not null.
Asset* AssetReader::ReadAsset(const std::string& file, const Json& doc) {
    FileContext c(file);
    if (!doc.is_object() || !doc.contains("type") || !doc["type"].is_string())
        c.Fail("expected a data asset {\"type\": ..., \"fields\": {...}}");
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "type" && it.key() != "fields") {
            ReadContext::Scope s(c, it.key());
            c.Fail("unknown key " + Quote(it.key()) + " (a data asset has \"type\" and \"fields\")");
        }
    std::string typeName = doc["type"].get<std::string>();
    const TypeInfo* type = TypeRegistry::Find(typeName);
    // A type that exists but is no Asset, or is abstract, is reported the same way as an unknown
    // name.
    if (!type || !type->IsA(Asset::StaticType()) || !type->create) {
        ReadContext::Scope s(c, "type");
        c.Fail("unknown asset type " + Quote(typeName));
    }
    // Owned here until the release at the end, so an exception from the fields, the references or
    // OnLoaded frees the asset.
    std::unique_ptr<Asset> asset(static_cast<Asset*>(type->create()));
    if (doc.contains("fields")) {
        ReadContext::Scope s(c, "fields");
        detail::ReadFields(*type, asset.get(), doc["fields"], c);
    }
    // References are resolved before OnLoaded, which can therefore use the assets they point to.
    for (auto& p : c.pending) Resolve(p, {}, c);
    asset->OnLoaded(file);
    return asset.release();
}

}  // namespace platform
