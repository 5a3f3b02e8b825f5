#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "game/core/HLBehaviour.h"
#include "platform/assets/AssetReader.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"

namespace Hollin::GameUtils {

// Base of the loaders: one asset, a numbered series, or all assets of a type in a folder, with a count
// of what was found in the log.
class AResourcesManager : public HLBehaviour {
    PLATFORM_REFLECT(AResourcesManager, HLBehaviour)
public:
    template <class T>
    T* Load(const std::string& path) {
        return platform::Resources::Load<T>(path);
    }

    // path + startIndex, path + (startIndex + 1), ... up to the first index that is missing.
    template <class T>
    std::vector<T*> LoadIterator(const std::string& path, int startIndex = 0) {
        std::vector<T*> list;
        for (int i = startIndex;; ++i) {
            T* t = platform::Resources::Load<T>(path + std::to_string(i));
            if (!t) break;
            list.push_back(t);
        }
        LogCount(path, list.size(), T::StaticType().name);
        return list;
    }

    // Every asset of type T in the folder and the folders below it, by name; a later one of the same
    // name wins (the folder's own assets come before its subfolders').
    template <class T>
    std::map<std::string, T*> LoadDictionary(const std::string& path) {
        std::map<std::string, T*> dict;
        for (auto& [name, t] : platform::Resources::LoadAllRecursive<T>(path)) dict[name] = t;
        LogCount(path, dict.size(), T::StaticType().name);
        return dict;
    }

    // The text asset at `file` parsed into a T (a reflected struct); nothing when the text is missing.
    template <class T>
    std::optional<T> LoadJson(const std::string& file) {
        platform::TextAsset* text = platform::Resources::LoadText(file);
        if (!text) {
            platform::Log::Info("[ JSON: " + file + " not found !");
            return std::nullopt;
        }
        T value{};
        ReadJsonText(platform::Resources::FullPath(file), text->text,
                     [&](const platform::Json& doc, platform::ReadContext& c) { platform::FieldCodec<T>::Read(value, doc, c); });
        return value;
    }

    // Asks for a release of unused assets; it happens on the next frame, once however often asked.
    void UnloadUnusedAssets() { _needUnload = true; }
    void Update() override;

protected:
    bool _needUnload = false;

private:
    static void LogCount(const std::string& path, size_t count, const std::string& typeName);
    // Parses `text` (the file at `path`) and hands the document to `read`, with a context that refuses
    // references. The caller of LoadJson includes platform/core/ReflectionCodecs.h for T's codec.
    static void ReadJsonText(const std::string& path, const std::string& text,
                             const std::function<void(const platform::Json&, platform::ReadContext&)>& read);
};

}  // namespace Hollin::GameUtils
