/*
 * Reads a scene file in two stages: its objects are first built among the engine's templates, then
 * the live scene is cleared and copies of them are made in it. A bad path, parse or type throws
 * before the live scene is touched. An engine must be current.
 */
#include "platform/assets/SceneLoader.h"

#include <filesystem>

#include "platform/assets/AssetReader.h"
#include "platform/assets/Resources.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"

namespace platform {

std::vector<GameObject*> SceneLoader::Load(const std::string& path) {
    std::string file = Resources::FullPath(path);
    if (!std::filesystem::is_regular_file(file)) throw AssetError(file, "", "no such scene file");
    Json doc = AssetReader::ParseFile(file);
    if (!doc.is_object() || !doc.contains("type") || doc["type"] != "Scene")
        throw AssetError(file, "", "not a scene ({\"type\": \"Scene\", \"roots\": [...]})");
    Engine& engine = *Engine::Current();
    // Built among the templates first, so that nothing wakes before the whole file has been read.
    std::vector<GameObject*> built = AssetReader::ReadObjects(file, doc, engine.templates());
    std::vector<const GameObject*> originals(built.begin(), built.end());
    engine.scene().DestroyAllExceptSurvivors();
    std::vector<GameObject*> live = engine.scene().InstantiateAll(originals);
    // The built objects only served as the pattern for the copies, so they go once the live ones
    // exist.
    for (GameObject* g : built) engine.templates().DestroyImmediate(g);
    return live;
}

}  // namespace platform
