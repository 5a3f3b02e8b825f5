/*
 * Drives the settings panel: which buttons appear, what they do and how they are tinted. Awake
 * decides visibility from HLConfig and builds the version line; Start adds the language button,
 * hides the button panel if nothing in it is shown, and connects the listeners. A tap on a switch
 * changes the value stored in HLDataManager, and UpdateIHM then repaints from that store, so the
 * panel holds no copy of the settings. Managers are looked up through HLMANAGER at each use and
 * may be missing.
 */
#include "gameutils/SettingManager.h"

#include "gameutils/ABTestingManager.h"
#include "gameutils/AdsManager.h"
#include "gameutils/HLConfig.h"
#include "gameutils/HLDataManager.h"
#include "gameutils/HLManager.h"
#include "gameutils/I18nManager.h"
#include "gameutils/SoundManager.h"
#include "gameutils/VibrationManager.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/device/Device.h"
#include "platform/device/MediationService.h"
#include "platform/time/Time.h"
#include "platform/ui/Image.h"

namespace Hollin::GameUtils {

using namespace platform;

PLATFORM_DEFINE_TYPE(SettingManager)
void SettingManager::Reflect(TypeBuilder<SettingManager>& t) {
    t.Field("bClose", &SettingManager::bClose)
        .Field("bDataPrivacy", &SettingManager::bDataPrivacy)
        .Field("bSoundEffect", &SettingManager::bSoundEffect)
        .Field("bSoundMusic", &SettingManager::bSoundMusic)
        .Field("bVibration", &SettingManager::bVibration)
        .Field("panelBts", &SettingManager::panelBts)
        .Field("content", &SettingManager::content)
        .Field("bLang", &SettingManager::bLang)
        .Field("tVersion", &SettingManager::tVersion)
        .Field("bVersion", &SettingManager::bVersion)
        .Field("_versionLastClick", &SettingManager::_versionLastClick)
        .Static("COLOR_ON", &SettingManager::COLOR_ON)
        .Static("COLOR_OFF", &SettingManager::COLOR_OFF);
}

namespace {
void ShowButton(Button* b, bool shown) {
    if (b) b->gameObject()->SetActive(shown);
}
// Reads the button's own active flag, so a hidden parent does not make it count as hidden. A
// missing button counts as not shown.
bool Shown(const Button* b) { return b && b->gameObject()->activeSelf(); }
void Tint(Button* b, bool on) {
    if (!b) return;
    if (auto* image = b->GetComponent<Image>()) image->color = on ? SettingManager::COLOR_ON : SettingManager::COLOR_OFF;
}
}  // namespace

// Without a manager or config the three switches are hidden. The language button starts hidden
// too, and Start shows it again if there is a choice to offer.
void SettingManager::Awake() {
    BaseManager::Awake();
    HLManager* m = HLMANAGER.get();
    const HLConfig* cfg = m && m->hlConfig ? m->hlConfig.get() : nullptr;
    ShowButton(bSoundEffect.get(), cfg && cfg->SoundEffect);
    ShowButton(bSoundMusic.get(), cfg && cfg->SoundMusic);
    ShowButton(bVibration.get(), cfg && cfg->Vibration);
    ShowButton(bLang.get(), false);

    if (tVersion) {
        // For version 1.2 and sample A the line reads v1.2, two spaces, sdk with
        // HLConfig::VERSION, then (A). An empty sample adds no brackets.
        std::string line = "v" + Device::Current().applicationVersion() + "  sdk" + HLConfig::VERSION;
        if (m && m->abTestingManager)
            if (std::string sample = m->abTestingManager->GetPlayerSample(); !sample.empty()) line += " (" + sample + ")";
        tVersion->text = line;
    }
    if (bVersion)
        bVersion->AddListener([this] {
            // Taps at 10.0 and 10.2 are 0.2 apart, under the 0.3 limit, and open the debugger.
            // Every tap becomes the new reference, so a third at 10.4 opens it again.
            if (Time::time - _versionLastClick < DOUBLE_TAP_SECONDS)
                if (MediationService* s = MediationService::Current()) s->ShowMediationDebugger();
            _versionLastClick = Time::time;
        });
}

void SettingManager::SetLangImage() {
    HLManager* m = HLMANAGER.get();
    if (!bLang || !m || !m->i18nManager) return;
    // The sprite is set from a path such as Flags/EN, so the image must be refreshed after each
    // change of language.
    if (auto* image = bLang->GetComponent<Image>()) image->sprite = m->i18nManager->GetCurrentStrite();
}

void SettingManager::Start() {
    HLManager* m = HLMANAGER.get();
    // With a single language there is nothing to switch to, so the button stays hidden and gets no
    // listener.
    if (bLang && m && m->i18nManager && m->i18nManager->LanguageCount() >= 2) {
        ShowButton(bLang.get(), true);
        SetLangImage();
        bLang->AddListener([this] {
            HLManager* hl = HLMANAGER.get();
            if (hl && hl->i18nManager) hl->i18nManager->NextLanguages();
            SetLangImage();
        });
    }
    // Must come after the language button has been decided: it may be the only one shown, and then
    // the panel has to stay.
    if (panelBts)
        panelBts->SetActive(Shown(bSoundEffect.get()) || Shown(bSoundMusic.get()) || Shown(bVibration.get()) || Shown(bLang.get()));

    if (bClose) bClose->AddListener([this] { gameObject()->SetActive(false); });
    if (bDataPrivacy)
        bDataPrivacy->AddListener([] {
            if (HLMANAGER && HLMANAGER->adsManager) HLMANAGER->adsManager->DisplayGDPR();
        });
    if (bSoundEffect)
        bSoundEffect->AddListener([this] {
            if (HLMANAGER && HLMANAGER->dataManager) HLMANAGER->dataManager->ToggleSoundEffect();
            UpdateIHM();
        });
    if (bSoundMusic)
        bSoundMusic->AddListener([this] {
            if (HLMANAGER && HLMANAGER->dataManager) HLMANAGER->dataManager->ToggleSoundMusic();
            // Comes after the toggle because CheckStartStopMusic reads the stored setting; the
            // other way round it would act on the old value.
            if (HLMANAGER && HLMANAGER->soundManager) HLMANAGER->soundManager->CheckStartStopMusic();
            UpdateIHM();
        });
    if (bVibration)
        bVibration->AddListener([this] {
            if (HLMANAGER && HLMANAGER->dataManager) HLMANAGER->dataManager->ToggleVibration();
            // Requested after the toggle, so the stored vibration setting already has its new
            // value when the impact is asked for.
            if (HLMANAGER && HLMANAGER->vibrationManager) HLMANAGER->vibrationManager->LightImpact(0.03f, "");
            UpdateIHM();
        });
    // Gives the switches their first tints; until here they keep the colours they were loaded
    // with.
    UpdateIHM();
}

void SettingManager::Show() { gameObject()->SetActive(true); }

// Switches the config leaves out are hidden by Awake and need no tint. Without a config or data
// manager the present tints stay.
void SettingManager::UpdateIHM() {
    HLManager* m = HLMANAGER.get();
    const HLConfig* cfg = m && m->hlConfig ? m->hlConfig.get() : nullptr;
    const HLDataManager* data = m ? m->dataManager.get() : nullptr;
    if (!cfg || !data) return;
    if (cfg->SoundEffect) Tint(bSoundEffect.get(), data->GetSoundEffect());
    if (cfg->SoundMusic) Tint(bSoundMusic.get(), data->GetSoundMusic());
    if (cfg->Vibration) Tint(bVibration.get(), data->GetVibration());
}

}  // namespace Hollin::GameUtils
