/*
 * Loads templates, data assets and texts by path and keeps them, so that asking again returns the
 * same object. Each load looks in the shared Store first, then checks that the path stays inside
 * the root, reads the file, and records the result only once reading has succeeded. Templates live
 * in the engine's templates scene and need a running engine, while assets belong to the store
 * itself. UnloadUnusedAssets walks references from the live scene and releases what it did not
 * reach.
 */
#include "platform/assets/Resources.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "platform/assets/AssetReader.h"
#include "platform/assets/ContentFile.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Scene.h"

namespace fs = std::filesystem;

namespace platform {

PLATFORM_DEFINE_TYPE(Asset)
void Asset::Reflect(TypeBuilder<Asset>&) {}
PLATFORM_DEFINE_TYPE(TextAsset)
void TextAsset::Reflect(TypeBuilder<TextAsset>& t) { t.Field("text", &TextAsset::text); }

namespace {

// The two maps own differently: a template entry is a reference to an object held by the engine's
// templates, an asset entry is the owner. Dropping an asset entry therefore deletes the asset,
// while a template has to be destroyed separately.
struct Store {
    std::string root = "assets";
    std::map<std::string, RefBase> templates;             // path -> template root in the engine's templates
    std::map<std::string, std::unique_ptr<Asset>> assets;  // path -> data or text asset
    std::set<std::string> loading;                         // paths being read, to refuse cycles
};

// Extension -> reader of assets in their own file format. Kept apart from the store, which Clear empties.
std::map<std::string, Resources::FileReader>& FileTypes() {
    static std::map<std::string, Resources::FileReader> types;
    return types;
}

// Built on first use, so it can be called while other files' static objects are still being
// initialised.
Store& S() {
    static Store store;
    return store;
}

// False means only that the file is missing; a special or unreadable file throws, so a caller
// trying a second name does not hide the problem.
bool ReadText(const std::string& file, std::string& out) {
    if (StatContentFile(file) == ContentFileState::Missing) return false;
    out = ReadContentFile(file);
    return true;
}

// A file the store may read for `path`: missing or regular; a path that climbs out of the asset folder
// (through "..", or an absolute path that would replace the root) is refused before anything is opened.
void CheckInside(const std::string& path, const std::string& file) {
    if (!StaysInsideAssets(path)) throw AssetError(file, "", "the resource path \"" + path + "\" leaves the asset folder");
}
bool Exists(const std::string& path, const std::string& file) {
    CheckInside(path, file);
    return StatContentFile(file) == ContentFileState::Regular;
}

// Guards against a template that (through its children) includes itself.
struct LoadingGuard {
    // The guard's path stays in the loading set while its file is read. If A includes B and B
    // includes A, the set holds A and B when the second A is refused. That throw comes from the
    // constructor, so no destructor runs for it and the outer guard's entry remains until it
    // unwinds.
    std::string path;
    explicit LoadingGuard(const std::string& p) : path(p) {
        if (!S().loading.insert(p).second) throw AssetError(Resources::FullPath(p), "", "includes itself");
    }
    ~LoadingGuard() { S().loading.erase(path); }
};

}  // namespace

// Stored entries are keyed by paths relative to the root, so they must go before the root changes,
// or the old folder's content would answer for the new one.
void Resources::SetRoot(const std::string& dir) {
    Clear();
    S().root = dir;
}

const std::string& Resources::Root() { return S().root; }

std::string Resources::FullPath(const std::string& path, const char* extension) {
    // The extension is appended as text, not swapped in, so a dot in a name survives: "Maps/v1.2"
    // becomes "Maps/v1.2.json".
    return (fs::path(S().root) / (path + extension)).string();
}

GameObject* Resources::LoadTemplate(const std::string& path) {
    auto& store = S();
    auto it = store.templates.find(path);
    // The object may have been destroyed since it was loaded; a dead entry is ignored here, and
    // the file is read again and the entry overwritten below.
    if (it != store.templates.end() && it->second.IsAlive()) return static_cast<GameObject*>(it->second.GetObject());
    std::string file = FullPath(path);
    if (!Exists(path, file)) return nullptr;
    LoadingGuard guard(path);
    Json doc = AssetReader::ParseFile(file);
    if (doc.is_object() && doc.contains("type")) return nullptr;  // a data asset or a scene, not a template
    Engine* engine = Engine::Current();
    if (!engine) throw AssetError(file, "", "templates need a running engine");
    auto roots = AssetReader::ReadObjects(file, doc, engine->templates());
    // Recorded after the whole hierarchy is built, so a file that throws leaves no entry behind.
    store.templates[path] = RefBase(roots.front());
    return roots.front();
}

Asset* Resources::LoadAsset(const std::string& path) {
    auto& store = S();
    auto it = store.assets.find(path);
    if (it != store.assets.end()) return it->second.get();
    std::string file = FullPath(path);
    std::unique_ptr<Asset> asset;
    if (!Exists(path, file)) {
        // Without a JSON file, the registered extensions are tried in alphabetical order and the
        // first existing file wins. A reader that returns null ends the search, and nothing is
        // recorded.
        for (const auto& [extension, read] : FileTypes()) {
            std::string other = FullPath(path, extension.c_str());
            if (!Exists(path, other)) continue;
            LoadingGuard guard(path);
            asset = read(other);
            if (!asset) return nullptr;
            break;
        }
        if (!asset) return nullptr;
    } else {
        LoadingGuard guard(path);
        Json doc = AssetReader::ParseFile(file);
        // A template or a scene gives null, not an error, mirroring LoadTemplate, which returns
        // null for a document with a "type".
        if (!doc.is_object() || !doc.contains("type") || doc["type"] == "Scene") return nullptr;  // a template
        asset.reset(AssetReader::ReadAsset(file, doc));
    }
    asset->assetPath = path;
    Asset* raw = asset.get();
    store.assets[path] = std::move(asset);
    return raw;
}

TextAsset* Resources::LoadText(const std::string& path) {
    auto& store = S();
    // The prefix keeps texts apart from data assets in the same map: "Maps/Map0" can be loaded
    // both as an asset and as the text of its JSON. assetPath stays without the prefix, so PathOf
    // gives the plain path.
    std::string key = "#text:" + path;
    auto it = store.assets.find(key);
    if (it != store.assets.end()) return static_cast<TextAsset*>(it->second.get());
    std::string text;
    CheckInside(path, FullPath(path, ".txt"));
    if (!ReadText(FullPath(path, ".txt"), text) && !ReadText(FullPath(path, ".json"), text)) return nullptr;
    auto asset = std::make_unique<TextAsset>();
    asset->assetPath = path;
    asset->text = std::move(text);
    TextAsset* raw = asset.get();
    store.assets[key] = std::move(asset);
    return raw;
}

Object* Resources::Load(const std::string& path, const TypeInfo& type) {
    if (type.IsA(GameObject::StaticType())) return LoadTemplate(path);
    // Must come before the Asset test, since a TextAsset is also an Asset and would otherwise be
    // sent to LoadAsset.
    if (type.IsA(TextAsset::StaticType())) return LoadText(path);
    if (type.IsA(Asset::StaticType())) {
        Asset* a = LoadAsset(path);
        return a && a->GetType().IsA(type) ? a : nullptr;
    }
    if (type.IsA(Component::StaticType())) {
        GameObject* go = LoadTemplate(path);
        return go ? go->GetComponent(type) : nullptr;
    }
    return nullptr;
}

std::vector<std::string> Resources::ListFolder(const std::string& folder) {
    std::vector<std::string> names;
    fs::path dir = fs::path(S().root) / folder;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) return names;
    // Every entry named as an asset, whatever its kind: loading one that is not a regular file (a
    // FIFO, a folder, a looping link) refuses it by name instead of passing over it in silence.
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        auto ext = it->path().extension().string();
        if (ext == ".json" || ext == ".wav" || ext == ".txt") names.push_back(it->path().stem().string());
    }
    std::sort(names.begin(), names.end());
    // Files sharing a stem give one name: "Hit.json" and "Hit.wav" become a single "Hit". Sorting
    // first puts the duplicates side by side, as unique needs.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

std::vector<std::string> Resources::ListFolderRecursive(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& name : ListFolder(folder)) paths.push_back(folder.empty() ? name : folder + "/" + name);
    std::vector<std::string> subfolders;
    std::error_code ec;
    fs::path dir = fs::path(S().root) / folder;
    if (fs::is_directory(dir, ec))
        for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
            const auto ext = it->path().extension().string();
            std::error_code kind;
            // A folder named like an asset, such as "Old.json", was already listed by ListFolder
            // as "Old", so it is not entered as a subfolder too.
            if (it->is_directory(kind) && ext != ".json" && ext != ".wav" && ext != ".txt")
                subfolders.push_back(it->path().filename().string());
        }
    std::sort(subfolders.begin(), subfolders.end());
    for (const auto& sub : subfolders)
        for (auto& p : ListFolderRecursive(folder.empty() ? sub : folder + "/" + sub)) paths.push_back(std::move(p));
    return paths;
}

// The extension includes its dot, as FullPath adds none. Registering one again replaces its
// reader.
void Resources::RegisterFileType(const std::string& extension, FileReader read) { FileTypes()[extension] = std::move(read); }

std::string Resources::PathOf(const Object* loaded) {
    if (!loaded) return {};
    // Only a template's root matches; a child or component of it yields an empty path, so callers
    // go up to the root first.
    for (const auto& [path, ref] : S().templates)
        if (ref.GetObject() == loaded) return path;
    if (auto* a = dynamic_cast<const Asset*>(loaded)) return a->assetPath;
    return {};
}

namespace {
// Marks what the live scene (and, through them, loaded templates and assets) points to.
class Marker : public RefVisitor {
public:
    std::set<const Object*> marked;
    std::vector<const Object*> work;
    void Visit(RefBase& ref) override { Mark(ref.GetObject()); }
    // Raises a component or child to its root object, because the store holds roots: a reference
    // to one bone keeps its whole template. Each key is queued only on first marking, so circular
    // references end.
    void Mark(const Object* o) {
        if (!o) return;
        const Object* key = o;
        if (auto* c = dynamic_cast<const Component*>(o)) key = c->gameObject();
        if (auto* g = dynamic_cast<const GameObject*>(key)) key = g->transform()->root()->gameObject();
        if (marked.insert(key).second) work.push_back(key);
    }
    void VisitTree(GameObject* go) {
        for (const auto& c : go->components()) detail::VisitFields(c->GetType(), c.get(), *this);
        for (Transform* child : go->transform()->children()) VisitTree(child->gameObject());
    }
};
}  // namespace

int Resources::UnloadUnusedAssets() {
    auto& store = S();
    Engine* engine = Engine::Current();
    Marker m;
    if (engine)
        for (GameObject* r : engine->scene().GetRootGameObjects()) m.VisitTree(r);
    // Follows references onward from what was marked, so a template used only by another used
    // template is kept too. Without an engine the queue is empty and everything is released.
    while (!m.work.empty()) {
        const Object* o = m.work.back();
        m.work.pop_back();
        if (auto* g = dynamic_cast<const GameObject*>(o)) {
            // Live objects were already walked from the scene's roots, so only those of other
            // scenes are walked here.
            if (g->scene() != &engine->scene()) m.VisitTree(const_cast<GameObject*>(g));
        } else if (auto* a = dynamic_cast<const Asset*>(o)) {
            detail::VisitFields(a->GetType(), const_cast<Asset*>(a), m);
        }
    }
    int released = 0;
    for (auto it = store.templates.begin(); it != store.templates.end();) {
        Object* o = it->second.GetObject();
        // An entry whose object is already gone is dropped and counted as well.
        if (!o || !m.marked.count(o)) {
            if (o && engine) engine->templates().DestroyImmediate(o);
            it = store.templates.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    for (auto it = store.assets.begin(); it != store.assets.end();) {
        if (!m.marked.count(it->second.get())) {
            // Erasing deletes the asset, so a raw pointer from an earlier load is no longer valid;
            // such pointers do not count as references.
            it = store.assets.erase(it);
            ++released;
        } else {
            ++it;
        }
    }
    return released;
}

size_t Resources::LoadedCount() { return S().templates.size() + S().assets.size(); }

void Resources::Clear() {
    // Only forgets the templates; their objects stay with the engine's templates scene.
    S().templates.clear();
    S().assets.clear();
}

}  // namespace platform
