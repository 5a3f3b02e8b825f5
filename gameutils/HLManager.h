/*
 * Declares the hub through which the utility managers reach one another: a manager gets the
 * HLManager from the registry, then follows one of its references to the data, sound or language
 * manager. Awake fills the sub-manager references and must run before they or the launch count are
 * used. OnGameStarted and OnGameFinished then bracket each game.
 */
#pragma once
#include <string>

#include "gameutils/BaseManager.h"
#include "gameutils/HLConfig.h"

namespace Hollin::GameUtils {

class ABTestingManager;
class AdsManager;
class AnalyticsManager;
class GdprManager;
class I18nManager;
class MmpManager;
class NoInternetManager;
class PushNotificationManager;
class RateManager;
class RequestManager;
class SettingManager;
class SoundManager;
class VibrationManager;
class HLDataManager;

// The root of the utility layer: one per run, it survives scene changes, holds the sub-managers, counts
// launches and is told when a game (one attempt at a level) starts and ends.
class HLManager : public BaseManager {
    PLATFORM_REFLECT(HLManager, BaseManager)
public:
    static inline platform::Ref<HLManager> instance;
    static inline const std::string PLAYER_LAUNCH_COUNT = "HL_PLAYER_LAUNCH_COUNT";
    static inline const std::string PLAYER_GAME_COUNT = "HL_PLAYER_GAME_COUNT";

    // Unlike the sub-managers below, this is not looked up in Awake, so test it for null before
    // reading a switch.
    platform::Ref<HLConfig> hlConfig;

    platform::Ref<ABTestingManager> abTestingManager;
    platform::Ref<AdsManager> adsManager;
    platform::Ref<AnalyticsManager> analyticsManager;
    platform::Ref<GdprManager> gdprManager;
    platform::Ref<I18nManager> i18nManager;
    platform::Ref<MmpManager> mmpManager;
    platform::Ref<NoInternetManager> noInternetManager;
    platform::Ref<PushNotificationManager> pushNotificationManager;
    platform::Ref<RateManager> rateManager;
    platform::Ref<RequestManager> requestManager;
    platform::Ref<SettingManager> settingManager;
    platform::Ref<SoundManager> soundManager;
    platform::Ref<VibrationManager> vibrationManager;
    platform::Ref<HLDataManager> dataManager;

    bool HasGameStarted() const { return _hasGameStarted; }

    void Awake() override;

    void OnGameStarted(int level);
    void OnGameFinished(bool levelComplete, float score);
    bool IsFirstTimeAppLaunched() const;
    int GetPlayerLaunchCount() const;

private:
    // True from an accepted OnGameStarted to the next OnGameFinished; a finish while it is false
    // does nothing.
    bool _hasGameStarted = false;
};

}  // namespace Hollin::GameUtils
