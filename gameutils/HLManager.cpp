/*
 * Sets up the one root manager that the rest of the game reaches its services through. Awake
 * claims the static instance, keeps its object alive across scenes and looks up the service
 * components among its children; from then on other classes read them from its fields. It also
 * keeps two counters in PlayerPrefs, app launches and games started. OnGameStarted and
 * OnGameFinished work as a pair around _hasGameStarted, so analytics gets one start and one finish
 * per game.
 */
#include "gameutils/HLManager.h"

#include "game/core/HLBehaviour.h"
#include "gameutils/ABTestingManager.h"
#include "gameutils/AdsManager.h"
#include "gameutils/AnalyticsManager.h"
#include "gameutils/GdprManager.h"
#include "gameutils/HLDataManager.h"
#include "gameutils/I18nManager.h"
#include "gameutils/MmpManager.h"
#include "gameutils/NoInternetManager.h"
#include "gameutils/PushNotificationManager.h"
#include "gameutils/RateManager.h"
#include "gameutils/RequestManager.h"
#include "gameutils/SettingManager.h"
#include "gameutils/SoundManager.h"
#include "gameutils/VibrationManager.h"
#include "platform/core/Log.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/storage/PlayerPrefs.h"

namespace Hollin::GameUtils {

using namespace platform;

// Its slot in the managers' registry.
HLManager* BaseManager::hlManager() const { return HLMANAGER.get(); }
// Nothing refers to this object by name; it exists for what its constructor does with HLMANAGER.
static const BaseManager::RegistrySlot<HLManager> registrySlot(BaseManager::HLMANAGER);

PLATFORM_DEFINE_TYPE(HLManager)
void HLManager::Reflect(TypeBuilder<HLManager>& t) {
    t.Field("hlConfig", &HLManager::hlConfig)
        .Field("abTestingManager", &HLManager::abTestingManager)
        .Field("adsManager", &HLManager::adsManager)
        .Field("analyticsManager", &HLManager::analyticsManager)
        .Field("gdprManager", &HLManager::gdprManager)
        .Field("i18nManager", &HLManager::i18nManager)
        .Field("mmpManager", &HLManager::mmpManager)
        .Field("noInternetManager", &HLManager::noInternetManager)
        .Field("pushNotificationManager", &HLManager::pushNotificationManager)
        .Field("rateManager", &HLManager::rateManager)
        .Field("requestManager", &HLManager::requestManager)
        .Field("settingManager", &HLManager::settingManager)
        .Field("soundManager", &HLManager::soundManager)
        .Field("vibrationManager", &HLManager::vibrationManager)
        .Field("dataManager", &HLManager::dataManager)
        .Field("HasGameStarted", &HLManager::_hasGameStarted)
        .Static("instance", &HLManager::instance)
        .Static("PLAYER_LAUNCH_COUNT", &HLManager::PLAYER_LAUNCH_COUNT)
        .Static("PLAYER_GAME_COUNT", &HLManager::PLAYER_GAME_COUNT);
}

// Must run before other code uses the service fields, which stay null until the lookups below. A
// service with no component among the children leaves its field null, so callers test a field
// before using it.
void HLManager::Awake() {
    if (instance && instance.get() != this) {
        // A second root manager (say, from a reloaded scene) removes itself; the first stays.
        gameObject()->scene()->DestroyImmediate(gameObject());
        // The object that owns this component has just been destroyed, so no member may be touched
        // after this point. Leaving here also keeps a duplicate from counting as another launch.
        return;
    }
    instance = this;
    BaseManager::Awake();
    gameObject()->scene()->MarkSurvivor(gameObject());

    GameObject* go = gameObject();
    abTestingManager = go->GetComponentInChildren<ABTestingManager>();
    adsManager = go->GetComponentInChildren<AdsManager>();
    analyticsManager = go->GetComponentInChildren<AnalyticsManager>();
    gdprManager = go->GetComponentInChildren<GdprManager>();
    i18nManager = go->GetComponentInChildren<I18nManager>();
    mmpManager = go->GetComponentInChildren<MmpManager>();
    noInternetManager = go->GetComponentInChildren<NoInternetManager>();
    pushNotificationManager = go->GetComponentInChildren<PushNotificationManager>();
    rateManager = go->GetComponentInChildren<RateManager>();
    requestManager = go->GetComponentInChildren<RequestManager>();
    // The settings panel closes by deactivating its own object, so this lookup passes true to take
    // in inactive objects as well.
    settingManager = go->GetComponentInChildren<SettingManager>(true);
    soundManager = go->GetComponentInChildren<SoundManager>();
    vibrationManager = go->GetComponentInChildren<VibrationManager>();
    dataManager = go->GetComponentInChildren<HLDataManager>();

    // A fresh install reads the default 0 and stores 1, the value IsFirstTimeAppLaunched compares
    // with; the second launch stores 2.
    PlayerPrefs::SetInt(PLAYER_LAUNCH_COUNT, PlayerPrefs::GetInt(PLAYER_LAUNCH_COUNT, 0) + 1);
    Log::Info("HLManager : Initialize !");
}

// A start while a game is already running is ignored, so neither the report nor the count is
// doubled. The report goes out before the count rises: during the first game's report
// PLAYER_GAME_COUNT still reads 0.
void HLManager::OnGameStarted(int level) {
    if (_hasGameStarted) return;
    _hasGameStarted = true;
    if (analyticsManager) analyticsManager->OnGameStarted(level);
    PlayerPrefs::SetInt(PLAYER_GAME_COUNT, PlayerPrefs::GetInt(PLAYER_GAME_COUNT, 0) + 1);
}

// A finish without a matching start is dropped. Clearing the flag first lets the next
// OnGameStarted through, even when there is no analytics manager to tell.
void HLManager::OnGameFinished(bool levelComplete, float score) {
    if (!_hasGameStarted) return;
    _hasGameStarted = false;
    if (analyticsManager) analyticsManager->OnGameFinished(levelComplete, score);
}

// Holds for the whole first session, not just its first moment, and only once Awake has counted
// the launch: before that a fresh install reads 0 and this returns false.
bool HLManager::IsFirstTimeAppLaunched() const { return GetPlayerLaunchCount() == 1; }

int HLManager::GetPlayerLaunchCount() const { return PlayerPrefs::GetInt(PLAYER_LAUNCH_COUNT, 0); }

}  // namespace Hollin::GameUtils

namespace Hollin {
// Its slot in the game's registry: a copy of the one instance, taken at every registry fill.
GameUtils::HLManager* HLBehaviour::hlManager() const { return HLMANAGER.get(); }
static const HLBehaviour::RegistryLink registryLink([] { HLBehaviour::HLMANAGER = GameUtils::HLManager::instance; });
}  // namespace Hollin
