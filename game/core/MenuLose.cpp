/*
 * Animates the lose screen from records of its finished look. Awake stores the colour of the
 * images and texts and the panel's place; Display clears the alphas, lifts the panel and animates
 * back to the records; Settle stops the animations and restores the records, before a new entrance
 * as well as before hiding. Awake has to run before Display, or there is nothing to animate
 * towards.
 */
#include "game/core/MenuLose.h"

#include <algorithm>

#include "game/core/Game.h"
#include "platform/tween/Tween.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(MenuLose)
void MenuLose::Reflect(platform::TypeBuilder<MenuLose>& t) {
    t.Field("bRetry", &MenuLose::bRetry).Field("panel", &MenuLose::panel).Field("enterSeconds", &MenuLose::enterSeconds);
}

void MenuLose::Awake() {
    AMenu::Awake();
    if (bRetry) bRetry->AddListener([this] { LeaveTo(static_cast<int>(Game::States::Home)); });
    // The colours are read before Display sets an alpha to 0; read later, the faded colour would
    // become the target.
    for (Image* i : GetComponentsInChildren<Image>(true)) _images.emplace_back(i, i->color);
    for (Text* t : GetComponentsInChildren<Text>(true)) _texts.emplace_back(t, t->color);
    if (panel) _panelPlace = panel->localPosition();
}

void MenuLose::Display() {
    AMenu::Display();
    Settle();
    // A negative duration counts as 0. With 1 second the shade fades for the full second, panel
    // and button wait 0.3 and fade for 0.7, and the drop waits 0.2 and takes 0.8, so all finish
    // together.
    const float seconds = std::max(0.0f, enterSeconds);
    // The shade darkens slowly at first; the panel and the button follow a little later.
    for (auto& [image, designed] : _images) {
        if (!image) continue;
        Image& i = *image;
        const bool inPanel = panel && i.transform()->IsChildOf(panel.get());
        const bool onButton = bRetry && i.gameObject() == bRetry->gameObject();
        const bool shade = !inPanel && !onButton;
        i.color.a = 0;
        Tween::ColorTo(i, [&i] { return i.color; }, [&i](Color c) { i.color = c; }, designed, shade ? seconds : seconds * 0.7f)
            .SetDelay(shade ? 0 : seconds * 0.3f)
            .SetEase(shade ? Ease::InQuad : Ease::OutQuad);
    }
    for (auto& [text, designed] : _texts) {
        if (!text) continue;
        Text& t = *text;
        t.color.a = 0;
        Tween::ColorTo(t, [&t] { return t.color; }, [&t](Color c) { t.color = c; }, designed, seconds * 0.7f).SetDelay(seconds * 0.3f);
    }
    if (panel) {
        Transform& p = *panel;
        p.SetLocalPosition(_panelPlace + Vector3(0, 140, 0));
        Tween::VectorTo(p, [&p] { return p.localPosition(); }, [&p](Vector3 v) { p.SetLocalPosition(v); }, _panelPlace, seconds * 0.8f)
            .SetDelay(seconds * 0.2f)
            .SetEase(Ease::OutBounce);
    }
}

void MenuLose::Hide() {
    Settle();
    AMenu::Hide();
}

void MenuLose::Settle() {
    // The kill comes first, so that no running animation writes over the restored colour.
    for (auto& [image, designed] : _images)
        if (image) Tween::Kill(*image, false), image->color = designed;
    for (auto& [text, designed] : _texts)
        if (text) Tween::Kill(*text, false), text->color = designed;
    if (panel) Tween::Kill(*panel, false), panel->SetLocalPosition(_panelPlace);
}

}  // namespace Hollin
