/*
 * Keeps the player's settings and counters as key/value entries, read and written through the
 * typed calls inherited from ADataManager. The getters pass the value to use while nothing is
 * stored, so a fresh install gets usable answers before anything is written. No copy is held in
 * members of this class: a new value reaches the sound, language and settings managers when they
 * next ask for it.
 */
#pragma once
#include <string>

#include "gameutils/ADataManager.h"

namespace Hollin::GameUtils {

// The utility layer's settings store: sound, music, vibration, language, consent, advertising counters
// and the first-start time.
class HLDataManager : public ADataManager {
    PLATFORM_REFLECT(HLDataManager, ADataManager)
public:
    static inline const std::string ADVERTISING_ID = "ADVERTISING_ID";
    static inline const std::string VIBRATION = "VIBRATION";
    static inline const std::string SOUNDEFFECT = "SOUNDEFFECT";
    static inline const std::string SOUNDMUSIC = "SOUNDMUSIC";
    static inline const std::string LANGUAGE = "LANGUAGE";
    static inline const std::string GDPR_ADS = "GDPR_ADS";
    static inline const std::string GDPR_ANALYTICS = "GDPR_ANALYTICS";
    static inline const std::string INTERSTITIALS_NB = "INTERSTITIALS_NB";
    static inline const std::string REWARDEDS_NB = "REWARDEDS_NB";
    static inline const std::string TIMESTAMP = "TIMESTAMP";
    // Switches are stored as integers, 1 for on; these defaults leave all three on until the
    // player changes them.
    static constexpr int DEFAULT_VIBRATION = 1;
    static constexpr int DEFAULT_SOUNDEFFECT = 1;
    static constexpr int DEFAULT_SOUNDMUSIC = 1;

    HLDataManager() : ADataManager("", 1) {}

    // Registry fill, then the first-start time, written once per install.
    void Awake() override;

    bool GetVibration() const { return GetInt(VIBRATION, DEFAULT_VIBRATION) == 1; }
    bool GetSoundEffect() const { return GetInt(SOUNDEFFECT, DEFAULT_SOUNDEFFECT) == 1; }
    bool GetSoundMusic() const { return GetInt(SOUNDMUSIC, DEFAULT_SOUNDMUSIC) == 1; }
    // Flipping goes through the getter so that the default counts: with nothing stored
    // GetVibration() is true and the first toggle writes 0, the next 1.
    void ToggleVibration() { SetInt(VIBRATION, GetVibration() ? 0 : 1); }
    void ToggleSoundEffect() { SetInt(SOUNDEFFECT, GetSoundEffect() ? 0 : 1); }
    void ToggleSoundMusic() { SetInt(SOUNDMUSIC, GetSoundMusic() ? 0 : 1); }

    std::string GetLanguage() const { return GetString(LANGUAGE, "EN"); }
    void SetLanguage(const std::string& lang) { SetString(LANGUAGE, lang); }
    // Tells a stored language from the "EN" fallback, which GetLanguage() cannot do;
    // I18nManager::Start relies on it.
    bool HasLanguage() const { return HasKey(LANGUAGE); }

    bool GetGdprAds() const { return GetBool(GDPR_ADS, true); }
    bool GetGdprAnalytics() const { return GetBool(GDPR_ANALYTICS, true); }
    void SetGdprAds(bool consent) { SetBool(GDPR_ADS, consent); }
    void SetGdprAnalytics(bool analytics) { SetBool(GDPR_ANALYTICS, analytics); }

    int GetInterstitialsNb() const { return GetInt(INTERSTITIALS_NB, 0); }
    int GetRewardedsNb() const { return GetInt(REWARDEDS_NB, 0); }
    void IncrementInterstitialsNb() { SetInt(INTERSTITIALS_NB, GetInterstitialsNb() + 1); }
    void IncrementRewardedsNb() { SetInt(REWARDEDS_NB, GetRewardedsNb() + 1); }

    std::string GetAdvertisingId() const { return GetString(ADVERTISING_ID, ""); }
    void SetAdvertisingId(const std::string& id) { SetString(ADVERTISING_ID, id); }

    // Whole seconds since 1970-01-01 UTC.
    static int GetTimestamp();
    // With a stored start of 1000 and a clock at 1060 this gives 60; with nothing stored the
    // default 0 makes it the whole time since 1970.
    int GetDiffTimestamp() const { return GetTimestamp() - GetInt(TIMESTAMP, 0); }
};

}  // namespace Hollin::GameUtils
