#include "gameutils/BaseManager.h"

#include "gameutils/Ads.h"
#include "gameutils/HLManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace Hollin::GameUtils {

using namespace platform;

HL_DEFINE_TYPE(BaseManager)
void BaseManager::Reflect(TypeBuilder<BaseManager>& t) {
    t.Field("isQuitting", &BaseManager::isQuitting)
        .Static("HLMANAGER", &BaseManager::HLMANAGER)
        .Static("CROSSPROMO", &BaseManager::CROSSPROMO);
}

HLManager* BaseManager::hlManager() const { return HLMANAGER.get(); }
Ads* BaseManager::crossPromo() const { return CROSSPROMO.get(); }

bool BaseManager::IsInit() { return HLMANAGER && CROSSPROMO; }

void BaseManager::Awake() {
    if (IsInit()) return;
    for (GameObject* root : gameObject()->scene()->GetRootGameObjects()) {
        if (!HLMANAGER) HLMANAGER = root->GetComponentInChildren<HLManager>(true);
        if (!CROSSPROMO) CROSSPROMO = root->GetComponentInChildren<Ads>(true);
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
