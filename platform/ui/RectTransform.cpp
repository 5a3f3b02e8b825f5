/*
 * Turns anchor, offset, size and pivot into a rectangle in window pixels, y down. ScreenRect is
 * RectIn with the whole window as parent; nested objects pass their parent's result down.
 */
#include "platform/ui/RectTransform.h"

#include <algorithm>

#include "platform/render/Screen.h"
#include "platform/core/ReflectionCodecs.h"

namespace platform {

PLATFORM_DEFINE_TYPE(RectTransform)
void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchor", &RectTransform::anchor)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("pivot", &RectTransform::pivot)
        .Field("stretch", &RectTransform::stretch);
}

RectTransform::Rect RectTransform::ScreenRect(float width, float height, float scale) const {
    return RectIn(Rect{0, 0, width, height}, scale);
}

RectTransform::Rect RectTransform::RectIn(const Rect& parent, float scale) const {
    if (stretch) return parent;
    Rect r;
    r.w = sizeDelta.x * scale;
    r.h = sizeDelta.y * scale;
    // The anchor point (anchor and offset measured y up, drawn y down), then the pivot's corner.
    float ax = parent.x + anchor.x * parent.w + anchoredPosition.x * scale;
    float ay = parent.y + (1 - anchor.y) * parent.h - anchoredPosition.y * scale;
    r.x = ax - pivot.x * r.w;
    // With a parent 500 high at y 0, anchor.y 0, offset 20 and scale 2, `ay` is 460; a height of
    // 50 becomes 100, and pivot.y 0 puts the top at 360.
    r.y = ay - (1 - pivot.y) * r.h;
    return r;
}

// The smaller ratio wins, so a reference-sized layout fits both ways.
float RectTransform::ReferenceScale(float width, float height) {
    return std::min(width / static_cast<float>(Screen::kDefaultWidth), height / static_cast<float>(Screen::kDefaultHeight));
}

}  // namespace platform
