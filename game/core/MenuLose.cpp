#include "game/core/MenuLose.h"

#include "game/core/Game.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

PLATFORM_DEFINE_TYPE(MenuLose)
void MenuLose::Reflect(platform::TypeBuilder<MenuLose>& t) { t.Field("bRetry", &MenuLose::bRetry); }

void MenuLose::Awake() {
    AMenu::Awake();
    if (bRetry) bRetry->AddListener([this] { LeaveTo(static_cast<int>(Game::States::Home)); });
}

}  // namespace Hollin
