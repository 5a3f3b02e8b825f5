#pragma once
#include "gameutils/BaseManager.h"
#include "platform/core/Color.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace Hollin::GameUtils {

// The settings panel opened from the home menu: switches for sound effects, music and vibration
// (stored in the player's settings), the privacy button, the language button, a close button and the
// version line, two quick taps on which open the advertising service's mediation debugger. The panel
// is this manager's object; closing only hides it.
class SettingManager : public BaseManager {
    PLATFORM_REFLECT(SettingManager, BaseManager)
public:
    static inline const platform::Color COLOR_ON{1, 1, 1, 1};
    static inline const platform::Color COLOR_OFF{0.7f, 0.7f, 0.7f, 1};
    // Two taps on the version line closer than this (game time) open the mediation debugger.
    static constexpr float DOUBLE_TAP_SECONDS = 0.3f;

    platform::Ref<platform::Button> bClose;
    platform::Ref<platform::Button> bDataPrivacy;
    platform::Ref<platform::Button> bSoundEffect;
    platform::Ref<platform::Button> bSoundMusic;
    platform::Ref<platform::Button> bVibration;
    platform::Ref<platform::GameObject> panelBts;
    platform::Ref<platform::GameObject> content;
    platform::Ref<platform::Button> bLang;
    platform::Ref<platform::Text> tVersion;
    platform::Ref<platform::Button> bVersion;

    void Awake() override;
    void Start() override;

    // Opens the panel.
    void Show();
    // The switches' tints from the stored settings.
    void UpdateIHM();

private:
    void SetLangImage();
    float _versionLastClick = 0;
};

}  // namespace Hollin::GameUtils
