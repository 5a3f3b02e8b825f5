#include "gameutils/BaseManager.h"

#include <vector>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace Hollin::GameUtils {

using namespace platform;

PLATFORM_DEFINE_TYPE(BaseManager)
void BaseManager::Reflect(TypeBuilder<BaseManager>& t) {
    t.Field("isQuitting", &BaseManager::isQuitting)
        .Static("HLMANAGER", &BaseManager::HLMANAGER)
        .Static("CROSSPROMO", &BaseManager::CROSSPROMO);
}

bool BaseManager::IsInit() { return HLMANAGER && CROSSPROMO; }

namespace {
// Filled at static initialisation by the managers' files, so held in a function (no order between files).
std::vector<std::function<void(GameObject*)>>& Fills() {
    static std::vector<std::function<void(GameObject*)>> fills;
    return fills;
}
}  // namespace

void BaseManager::AddFill(std::function<void(GameObject*)> fill) { Fills().push_back(std::move(fill)); }

void BaseManager::Awake() {
    if (IsInit()) return;
    for (GameObject* root : gameObject()->scene()->GetRootGameObjects()) {
        for (const auto& fill : Fills()) fill(root);
        if (IsInit()) return;
    }
}

void BaseManager::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

void BaseManager::ClearRegistry() {
    HLMANAGER = nullptr;
    CROSSPROMO = nullptr;
}

}  // namespace Hollin::GameUtils
