/*
 * Keeps the in-game counters up to date. Others push the number of cops through SetCopUI, while
 * the horde is counted afresh in LateUpdate and redrawn only when its size changes. Growth during
 * play also starts a pop, which animates away from the size and colour saved in Awake and returns
 * to them.
 */
#include "game/core/MenuGame.h"

#include <cmath>
#include <string>

#include "game/core/Game.h"
#include "game/level/Player.h"
#include "platform/tween/Tween.h"
#include "platform/core/ReflectionCodecs.h"

namespace Hollin {

using namespace platform;

PLATFORM_DEFINE_TYPE(MenuGame)
void MenuGame::Reflect(platform::TypeBuilder<MenuGame>& t) {
    t.Field("bBack", &MenuGame::bBack).Field("copUI", &MenuGame::copUI).Field("copUIAnimator", &MenuGame::copUIAnimator)
        .Field("hordeUI", &MenuGame::hordeUI);
}

void MenuGame::Awake() {
    AMenu::Awake();
    if (bBack) bBack->AddListener([this] { LeaveTo(static_cast<int>(Game::States::Home)); });
    // Saved before any pop alters them; PopHorde starts from these values, so repeated pops do not
    // drift.
    if (hordeUI) _hordeFontSize = hordeUI->fontSize, _hordeColor = hordeUI->color;
}

void MenuGame::Display() {
    AMenu::Display();
    _hordeShown = -1;  // a new level's horde is shown as it is, without a pop
}

void MenuGame::SetCopUI(int quantity) {
    if (copUI) copUI->text = std::to_string(quantity);
    if (copUIAnimator) copUIAnimator->SetTrigger("Kill");
}

void MenuGame::LateUpdate() {
    const Transform* horde = PLAYER ? PLAYER->zombiesParent.get() : nullptr;
    // No player or no horde container counts as an empty horde.
    const int members = horde ? horde->childCount() : 0;
    // From -1 the first count is shown without a pop. After that, 5 to 7 pops, while 7 to 4 only
    // changes the number.
    if (members != _hordeShown) SetHordeUI(members, _hordeShown >= 0 && members > _hordeShown);
}

void MenuGame::SetHordeUI(int quantity, bool pop) {
    // Recorded even when there is no text, otherwise LateUpdate would call this again every frame.
    _hordeShown = quantity;
    if (!hordeUI) return;
    hordeUI->text = std::to_string(quantity);
    if (pop) PopHorde();
}

// The counter swells to 1.4 times its size in green and settles back within a third of a second.
void MenuGame::PopHorde() {
    Text& t = *hordeUI;
    // Stops a pop still in progress, so that two tweens do not fight over the same size and
    // colour.
    Tween::Kill(t, false);
    t.fontSize = _hordeFontSize;
    // Green, but with the text's own alpha, so its transparency does not change.
    t.color = Color(0.55f, 1, 0.4f, _hordeColor.a);
    auto get = [&t] { return static_cast<float>(t.fontSize); };
    // The font size is a whole number, so each tweened value is rounded to the nearest one.
    auto set = [&t](float v) { t.fontSize = static_cast<int>(std::lround(v)); };
    const float base = static_cast<float>(_hordeFontSize);
    // With a base of 40 the text grows to 56 in 0.08 seconds, and only then does the 0.22-second
    // return begin.
    Tween::To(t, get, set, base * 1.4f, 0.08f).OnComplete([&t, get, set, base] {
        Tween::To(t, get, set, base, 0.22f).SetEase(Ease::OutQuad);
    });
    // Runs alongside the size tweens, fading from the green set above to the saved colour.
    Tween::ColorTo(t, [&t] { return t.color; }, [&t](Color c) { t.color = c; }, _hordeColor, 0.35f);
}

}  // namespace Hollin
