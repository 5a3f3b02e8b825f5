/*
 * Turns any number of unload requests made before an Update into a single UnloadUnusedAssets call,
 * and writes the loaders' counts to the log in one common form.
 */
#include "gameutils/AResourcesManager.h"

namespace Hollin::GameUtils {

PLATFORM_DEFINE_TYPE(AResourcesManager)
void AResourcesManager::Reflect(platform::TypeBuilder<AResourcesManager>& t) { t.Field("_needUnload", &AResourcesManager::_needUnload); }

void AResourcesManager::Update() {
    if (!_needUnload) return;
    _needUnload = false;
    platform::Resources::UnloadUnusedAssets();
}

void AResourcesManager::LogCount(const std::string& path, size_t count, const std::string& typeName) {
    platform::Log::Info("[" + path + "] : " + std::to_string(count) + " " + typeName + " load !");
}

}  // namespace Hollin::GameUtils
