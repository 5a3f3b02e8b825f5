#include "platform/core/ReflectionCodecs.h"
#include "platform/ui/Button.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace platform {

PLATFORM_DEFINE_TYPE(Button)
void Button::Reflect(TypeBuilder<Button>& t) { t.Field("interactable", &Button::interactable); }

bool Button::Click() {
    if (!CanBeClicked()) return false;
    auto listeners = listeners_;  // a listener may add or remove others
    RefBase alive(this);
    for (auto& fn : listeners) {
        fn();
        if (!alive.IsAlive()) break;
    }
    return true;
}

PLATFORM_DEFINE_TYPE(Text)
void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text).Field("color", &Text::color).Field("fontSize", &Text::fontSize).Field("plate", &Text::plate)
        .Field("worldSpace", &Text::worldSpace);
}

PLATFORM_DEFINE_TYPE(Image)
void Image::Reflect(TypeBuilder<Image>& t) {
    t.Field("color", &Image::color)
        .Field("sprite", &Image::sprite)
        .Field("raycastTarget", &Image::raycastTarget)
        .Field("sliceBorder", &Image::sliceBorder)
        .Field("preserveAspect", &Image::preserveAspect);
}

PLATFORM_DEFINE_TYPE(HorizontalLayout)
void HorizontalLayout::Reflect(TypeBuilder<HorizontalLayout>& t) { t.Field("spacing", &HorizontalLayout::spacing); }

}  // namespace platform
