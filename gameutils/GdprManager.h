#pragma once
#include <functional>

#include "gameutils/BaseManager.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Button.h"

namespace Hollin::GameUtils {

// The consent screen: two switches (personalised advertising, analytics) preset from the stored
// consents and an accept button. Accepting stores both consents, hides the screen and runs the action
// given to Show. The consent flags themselves live in HLDataManager.
class GdprManager : public BaseManager {
    PLATFORM_REFLECT(GdprManager, BaseManager)
public:
    platform::Ref<platform::GameObject> panel;
    platform::Ref<platform::Button> bAds;
    platform::Ref<platform::Button> bAnalytics;
    platform::Ref<platform::Button> bAccept;

    void Awake() override;

    void Show(std::function<void()> action);
    // The player's answer.
    void Accept(bool ads, bool analytics);
    bool IsShow() const { return _isShow; }

private:
    void Tint();
    bool _isShow = false;
    bool _ads = true;
    bool _analytics = true;
    std::function<void()> _action;
};

}  // namespace Hollin::GameUtils
