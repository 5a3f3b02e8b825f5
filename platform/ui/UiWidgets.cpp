// The reflection tables of the user-interface widgets: kept in this one file, which every program that
// draws an interface links, so each widget type is known to the asset reader.
#include "platform/core/ReflectionCodecs.h"
#include "platform/ui/Button.h"

#include "platform/assets/ContentFile.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/OffscreenMarkers.h"
#include "platform/ui/OffscreenTarget.h"
#include "platform/ui/Text.h"

namespace platform {

// Ties the names used in content to widget members: the string given to Field is the key, so
// changing one breaks content that already uses it, while the C++ member can be renamed freely.
// Beside the tables sit two pieces of behaviour: Button runs its click listeners, and Image
// reports a sprite that cannot be used.
PLATFORM_DEFINE_TYPE(Button)
void Button::Reflect(TypeBuilder<Button>& t) { t.Field("interactable", &Button::interactable); }

bool Button::Click() {
    if (!CanBeClicked()) return false;
    auto listeners = listeners_;  // a listener may add or remove others
    // Set up before the first listener runs, since a listener may destroy this button; the loop
    // then stops without touching the object again. Because the list was copied, a listener
    // removed during the click still runs in it, and one added waits for the next click.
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

// An empty sprite passes, since an image may go without a picture; for a named one, the problem
// text is reported against the field.
void Image::CheckAsset(AssetCheck& check) const {
    if (!sprite.empty())
        if (const std::string problem = PictureProblem(sprite); !problem.empty()) check.Error(".sprite", problem);
}

PLATFORM_DEFINE_TYPE(HorizontalLayout)
void HorizontalLayout::Reflect(TypeBuilder<HorizontalLayout>& t) { t.Field("spacing", &HorizontalLayout::spacing); }

PLATFORM_DEFINE_TYPE(OffscreenTarget)
void OffscreenTarget::Reflect(TypeBuilder<OffscreenTarget>& t) {
    t.Field("shape", &OffscreenTarget::shape)
        .Field("color", &OffscreenTarget::color)
        .Field("icon", &OffscreenTarget::icon)
        .Field("height", &OffscreenTarget::height);
}

PLATFORM_DEFINE_TYPE(OffscreenMarkers)
void OffscreenMarkers::Reflect(TypeBuilder<OffscreenMarkers>& t) {
    t.Field("boxSprite", &OffscreenMarkers::boxSprite)
        .Field("arrowSprite", &OffscreenMarkers::arrowSprite)
        .Field("size", &OffscreenMarkers::size)
        .Field("margin", &OffscreenMarkers::margin)
        .Field("keepOut", &OffscreenMarkers::keepOut);
}

}  // namespace platform
