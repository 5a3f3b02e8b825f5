#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/assets/Asset.h"
#include "platform/assets/TextAsset.h"
#include "platform/scene/GameObject.h"

namespace platform {

// The resource store rooted at a folder (normally assets/). Paths have no extension: "Maps/Map0" is
// assets/Maps/Map0.json. A template is a GameObject hierarchy file; a data asset is a file with a
// "type" (see AssetReader.h). Loaded assets are kept until UnloadUnusedAssets finds nothing pointing
// at them.
//
// A missing file reads as nothing; a file that exists but cannot be read throws AssetError naming
// the file, the place inside it and the problem.
class Resources {
public:
    static void SetRoot(const std::string& dir);
    static const std::string& Root();
    static std::string FullPath(const std::string& path, const char* extension = ".json");

    // T may be GameObject (a template's root), a component type (that component on a template's
    // root), an Asset type, or TextAsset.
    template <class T>
    static T* Load(const std::string& path) {
        if constexpr (std::is_same_v<T, GameObject>) {
            return LoadTemplate(path);
        } else if constexpr (std::is_same_v<T, TextAsset>) {
            return LoadText(path);
        } else if constexpr (std::is_base_of_v<Asset, T>) {
            return dynamic_cast<T*>(LoadAsset(path));
        } else {
            static_assert(std::is_base_of_v<Component, T>, "Resources::Load of an unsupported type");
            GameObject* go = LoadTemplate(path);
            return go ? go->GetComponent<T>() : nullptr;
        }
    }
    static Object* Load(const std::string& path, const TypeInfo& type);

    // Every asset of type T directly in `folder`, with its file name (no extension), in name order.
    template <class T>
    static std::vector<std::pair<std::string, T*>> LoadAll(const std::string& folder) {
        std::vector<std::pair<std::string, T*>> out;
        for (const auto& name : ListFolder(folder))
            if (T* t = Load<T>(folder.empty() ? name : folder + "/" + name)) out.emplace_back(name, t);
        return out;
    }
    // The same for `folder` and every folder below it: its own assets first, then each subfolder's
    // in name order; names are file names without folder or extension.
    template <class T>
    static std::vector<std::pair<std::string, T*>> LoadAllRecursive(const std::string& folder) {
        std::vector<std::pair<std::string, T*>> out;
        for (const auto& path : ListFolderRecursive(folder))
            if (T* t = Load<T>(path)) out.emplace_back(path.substr(path.find_last_of('/') + 1), t);
        return out;
    }
    static std::vector<std::string> ListFolder(const std::string& folder);
    // Resource paths (folder/sub/name) of every asset file at or below `folder`, in the order above.
    static std::vector<std::string> ListFolderRecursive(const std::string& folder);

    // Assets kept in files of their own format (a ".wav" sound...): `read` builds the asset from the
    // full file path, throwing AssetError to refuse it. A path is looked for as JSON first.
    using FileReader = std::function<std::unique_ptr<Asset>(const std::string& file)>;
    static void RegisterFileType(const std::string& extension, FileReader read);

    static GameObject* LoadTemplate(const std::string& path);
    static Asset* LoadAsset(const std::string& path);
    static TextAsset* LoadText(const std::string& path);
    // The resource path of a loaded template root or asset; empty for anything else.
    static std::string PathOf(const Object* loaded);

    // Releases loaded templates and assets that no reference points to any more. Returns the count.
    static int UnloadUnusedAssets();
    static size_t LoadedCount();
    // Forgets everything loaded (the engine that held the templates is going away).
    static void Clear();
};

}  // namespace platform
