/*
 * Holds the parts of the loaders that need no template: the deferred release of assets, the JSON
 * parsing behind LoadJson and the log line with the count.
 */
#include "gameutils/AResourcesManager.h"

#include "platform/core/ReflectionCodecs.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(AResourcesManager)
void AResourcesManager::Reflect(platform::TypeBuilder<AResourcesManager>& t) { t.Field("_needUnload", &AResourcesManager::_needUnload); }

void AResourcesManager::Update() {
    if (!_needUnload) return;
    // Cleared before the release, so several requests before this update lead to a single one.
    _needUnload = false;
    platform::Resources::UnloadUnusedAssets();
}

namespace {
class StructReader : public platform::ReadContext {
public:
    using ReadContext::ReadContext;
    // A plain JSON text has no scene or asset objects around it to resolve a reference against, so
    // meeting one is reported as a failure.
    void ResolveLater(platform::RefBase&, const platform::Json&, const platform::TypeInfo&) override {
        Fail("references cannot be read from a JSON text");
    }
};
}  // namespace

void AResourcesManager::ReadJsonText(const std::string& path, const std::string& text,
                                     const std::function<void(const platform::Json&, platform::ReadContext&)>& read) {
    platform::Json doc = platform::AssetReader::Parse(path, text);
    StructReader reader(path);
    read(doc, reader);
}

void AResourcesManager::LogCount(const std::string& path, size_t count, const std::string& typeName) {
    platform::Log::Info("[" + path + "] : " + std::to_string(count) + " " + typeName + " load !");
}

}  // namespace Hollin::GameUtils
