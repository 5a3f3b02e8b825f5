#include "platform/ui/RectTransform.h"

namespace platform {

HL_DEFINE_TYPE(RectTransform)
void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchor", &RectTransform::anchor)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta)
        .Field("pivot", &RectTransform::pivot);
}

RectTransform::Rect RectTransform::ScreenRect(float width, float height, float scale) const {
    Rect r;
    r.w = sizeDelta.x * scale;
    r.h = sizeDelta.y * scale;
    // Anchor point in y-up pixels, then the pivot's corner; flip to y-down for drawing.
    float ax = anchor.x * width + anchoredPosition.x * scale;
    float ay = anchor.y * height + anchoredPosition.y * scale;
    float left = ax - pivot.x * r.w;
    float bottom = ay - pivot.y * r.h;
    r.x = left;
    r.y = height - (bottom + r.h);
    return r;
}

}  // namespace platform
