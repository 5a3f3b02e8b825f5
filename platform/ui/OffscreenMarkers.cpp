#include "platform/ui/OffscreenMarkers.h"

#include <algorithm>
#include <cmath>

#include "platform/render/Screen.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/OffscreenTarget.h"

namespace platform {

namespace {

using Rect = RectTransform::Rect;

bool Contains(const Rect& r, Vector2 p) { return p.x > r.x && p.x < r.x + r.w && p.y > r.y && p.y < r.y + r.h; }
bool ContainsClosed(const Rect& r, Vector2 p) { return p.x >= r.x && p.x <= r.x + r.w && p.y >= r.y && p.y <= r.y + r.h; }

// The rectangle the marker's centre may take: the safe area less the marker's half size.
Rect Shrunk(const Rect& r, Vector2 half) {
    Rect s{r.x + half.x, r.y + half.y, r.w - 2 * half.x, r.h - 2 * half.y};
    if (s.w < 0) s.x += s.w * 0.5f, s.w = 0;
    if (s.h < 0) s.y += s.h * 0.5f, s.h = 0;
    return s;
}

bool Blocked(Vector2 p, const std::vector<Rect>& blocks) {
    return std::any_of(blocks.begin(), blocks.end(), [&](const Rect& b) { return Contains(b, p); });
}

// The nearest point to `p` inside `room` and outside every block, looked for on the lines through `p`
// that leave a block by one of its sides (and, when such a point lands on another block, once more from
// there); `p` itself when it is free or nothing is.
Vector2 Unblocked(Vector2 p, const std::vector<Rect>& blocks, const Rect& room) {
    if (!Blocked(p, blocks)) return p;
    constexpr float kGap = 0.5f;
    Vector2 best = p;
    float bestDistance = INFINITY;
    auto consider = [&](Vector2 q) {
        if (float d = (q - p).Magnitude(); d < bestDistance && !Blocked(q, blocks)) best = q, bestDistance = d;
    };
    auto eachSide = [&](Vector2 q, auto&& visit) {
        for (const Rect& b : blocks) {
            if (!Contains(b, q)) continue;
            for (Vector2 s : {Vector2{b.x - kGap, q.y}, Vector2{b.x + b.w + kGap, q.y}, Vector2{q.x, b.y - kGap}, Vector2{q.x, b.y + b.h + kGap}})
                if (ContainsClosed(room, s)) visit(s);
        }
    };
    eachSide(p, [&](Vector2 q) {
        consider(q);
        eachSide(q, consider);
    });
    return best;
}

}  // namespace

Vector2 OffscreenMarkers::EdgePoint(const Vector3& viewport, float width, float height, const Rect& safe, Vector2 half,
                                    const std::vector<Rect>& blocks) {
    // The direction from the screen's centre to the figure, y down; a figure behind the camera projects
    // mirrored, so its direction is turned back.
    float sign = viewport.z < 0 ? -1.0f : 1.0f;
    Vector2 d{(viewport.x - 0.5f) * width * sign, (0.5f - viewport.y) * height * sign};
    if (d.Magnitude() < 1e-4f) d = {0, 1};
    const Rect room = Shrunk(safe, half);
    const Vector2 c{width * 0.5f, height * 0.5f};
    // Where the line from the centre leaves the room.
    float t = INFINITY;
    if (d.x > 0) t = std::min(t, (room.x + room.w - c.x) / d.x);
    if (d.x < 0) t = std::min(t, (room.x - c.x) / d.x);
    if (d.y > 0) t = std::min(t, (room.y + room.h - c.y) / d.y);
    if (d.y < 0) t = std::min(t, (room.y - c.y) / d.y);
    Vector2 p = c + d * std::max(0.0f, t);
    p.x = std::clamp(p.x, room.x, room.x + room.w);
    p.y = std::clamp(p.y, room.y, room.y + room.h);
    return Unblocked(p, blocks, room);
}

bool OffscreenMarkers::LaidOutRect(const Transform& t, float width, float height, float scale, Rect& out) {
    const Transform* chain[32];
    int n = 0;
    for (const Transform* a = &t; a && n < 32; a = a->parent())
        if (a->gameObject()->GetComponent<RectTransform>()) chain[n++] = a;
    if (n == 0) return false;
    out = {0, 0, width, height};
    for (int i = n - 1; i >= 0; --i) {
        out = chain[i]->gameObject()->GetComponent<RectTransform>()->RectIn(out, scale);
        Vector3 nudge = chain[i]->localPosition();  // what the UI moves an object by (a counter's hop)
        out.x += nudge.x * scale;
        out.y -= nudge.y * scale;
    }
    return true;
}

GameObject* OffscreenMarkers::Marker(size_t index) {
    while (markers_.size() <= index) markers_.emplace_back();
    if (GameObject* m = markers_[index].get()) return m;
    GameObject* m = GameObject::Create("Marker" + std::to_string(index), transform());
    auto* rt = m->AddComponent<RectTransform>();
    rt->anchor = Vector2(0, 0);  // placed from the bottom-left corner, centred on its point
    m->AddComponent<Image>()->preserveAspect = true;
    GameObject* icon = GameObject::Create("iIcon", m->transform());
    auto* irt = icon->AddComponent<RectTransform>();
    irt->sizeDelta = size * 0.5f;
    icon->AddComponent<Image>()->preserveAspect = true;
    markers_[index] = m;
    return m;
}

void OffscreenMarkers::Show(GameObject& marker, const OffscreenTarget& target, Vector2 centre, float angle, float scale) {
    const bool arrow = target.shape == OffscreenTarget::Shape::Arrow;
    auto* rt = marker.GetComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->anchoredPosition = Vector2(centre.x / scale, (Screen::height() - centre.y) / scale);
    auto* image = marker.GetComponent<Image>();
    image->sprite = arrow ? arrowSprite : boxSprite;
    image->color = target.color;
    marker.transform()->SetLocalEulerAngles(Vector3(0, 0, arrow ? angle : 0));
    if (Transform* iconObject = marker.transform()->childCount() > 0 ? marker.transform()->GetChild(0) : nullptr) {
        iconObject->gameObject()->SetActive(!target.icon.empty());
        if (auto* icon = iconObject->gameObject()->GetComponent<Image>()) icon->sprite = target.icon;
    }
    marker.SetActive(true);
}

void OffscreenMarkers::LateUpdate() {
    const float width = static_cast<float>(Screen::width()), height = static_cast<float>(Screen::height());
    const float scale = RectTransform::ReferenceScale(width, height);
    avoid_.clear();
    const Vector2 half = size * (0.5f * scale);
    for (const auto& k : keepOut) {
        Rect r;
        // Grown by the marker's half size: the places its centre must not take.
        if (k && k->gameObject()->activeInHierarchy() && LaidOutRect(*k, width, height, scale, r))
            avoid_.push_back({r.x - half.x, r.y - half.y, r.w + 2 * half.x, r.h + 2 * half.y});
    }
    const float inset = margin * scale;
    const Rect safe{inset, inset, width - 2 * inset, height - 2 * inset};

    size_t used = 0;
    for (OffscreenTarget* target : OffscreenTarget::Enabled()) {
        target->SetMarker(nullptr);
        Vector3 v;
        if (!target->isActiveAndEnabled() || !target->ViewportPoint(v) || OffscreenTarget::InView(v)) continue;
        Vector2 p = EdgePoint(v, width, height, safe, half, avoid_);
        float sign = v.z < 0 ? -1.0f : 1.0f;
        float angle = std::atan2((v.y - 0.5f) * height * sign, (v.x - 0.5f) * width * sign) * 57.29578f;
        GameObject* m = Marker(used++);
        Show(*m, *target, p, angle, scale);
        target->SetMarker(m);
        // Later markers keep off this one too, so cops in the same direction do not hide each other.
        avoid_.push_back({p.x - 2 * half.x, p.y - 2 * half.y, 4 * half.x, 4 * half.y});
    }
    for (size_t i = used; i < markers_.size(); ++i)
        if (GameObject* m = markers_[i].get()) m->SetActive(false);
}

// Off (the in-game screen hidden between levels): the markers go, and the next play makes them anew.
void OffscreenMarkers::OnDisable() {
    for (OffscreenTarget* target : OffscreenTarget::Enabled()) target->SetMarker(nullptr);
    for (auto& m : markers_)
        if (GameObject* marker = m.get(); marker && marker->scene()) marker->scene()->Destroy(marker);
    markers_.clear();
}

int OffscreenMarkers::shownCount() const {
    int n = 0;
    for (const auto& m : markers_) n += m && m->activeSelf();
    return n;
}

}  // namespace platform
