/*
 * Feeds each input to the real asset or script reader and swallows only AssetError, so any other
 * exception reaches the fuzzer.
 */
#include "fuzz/FuzzTargets.h"

#include <memory>

#include "app/Script.h"
#include "game/core/GameSystems.h"
#include "platform/assets/AssetReader.h"
#include "platform/assets/Resources.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"

namespace fuzz {

using namespace platform;

namespace {
Engine& FuzzEngine() {
    // The initializer runs on the first call only, and both the asset root and the game systems
    // are in place before an asset is read.
    static Engine* engine = [] {
        Log::SetStderr(false);  // refusals and warnings are expected by the million
        Resources::SetRoot(HORDE_ASSETS_DIR);
        auto* e = new Engine();  // lives for the whole run, as loaded templates point into it
        Hollin::InstallGameSystems(*e);
        return e;
    }();
    return *engine;
}
}  // namespace

void ReadAssetText(const std::string& text) {
    Engine& engine = FuzzEngine();
    try {
        Json doc = AssetReader::Parse("fuzz.json", text);
        // A Scene, an object without a type and a non-object all go to ReadObjects.
        if (doc.is_object() && doc.contains("type") && doc["type"] != "Scene") {
            std::unique_ptr<Asset> asset(AssetReader::ReadAsset("fuzz.json", doc));
        } else {
            // Roots are destroyed at once so that they do not pile up among the templates from
            // input to input.
            for (GameObject* root : AssetReader::ReadObjects("fuzz.json", doc, engine.templates()))
                engine.templates().DestroyImmediate(root);
        }
    } catch (const AssetError&) {
    }
}

void ReadScriptText(const std::string& text) {
    try {
        horde::ReadScript("fuzz.json", text);
    } catch (const AssetError&) {
    }
}

}  // namespace fuzz
