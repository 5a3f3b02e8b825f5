/*
 * Fills the managers' shared static slots from the scene as a manager awakes, and passes
 * destruction on to OnDestroyNotQuitting unless the application is quitting.
 */
#include "gameutils/BaseManager.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"

namespace Hollin::GameUtils {

using namespace platform;

PLATFORM_DEFINE_TYPE(BaseManager)
void BaseManager::Reflect(TypeBuilder<BaseManager>& t) {
    t.Field("isQuitting", &BaseManager::isQuitting)
        .Static("HLMANAGER", &BaseManager::HLMANAGER)
        .Static("CROSSPROMO", &BaseManager::CROSSPROMO);
}

bool BaseManager::IsInit() { return HLMANAGER && CROSSPROMO; }

ServiceRegistry& BaseManager::Registry() {
    // Built on the first call, so static slot objects in other source files can use it whatever
    // their initialisation order.
    static ServiceRegistry registry;
    return registry;
}

void BaseManager::Awake() { Registry().Fill(*gameObject()->scene(), &IsInit); }

void BaseManager::OnDestroy() {
    if (!isQuitting) OnDestroyNotQuitting();
}

void BaseManager::ClearRegistry() {
    HLMANAGER = nullptr;
    CROSSPROMO = nullptr;
}

}  // namespace Hollin::GameUtils
