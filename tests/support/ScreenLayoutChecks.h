#pragma once
// Checks on the layout a screenshot step writes beside its picture (FILE.json: the window's size and
// every widget drawn, in drawing order, with its rectangle): what a player would meet as a fault on
// any screen, whatever its widgets. Each returns one line per fault, empty when the screen is sound.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/Reflection.h"

namespace test_support {

struct LayoutRect {
    float x = 0, y = 0, w = 0, h = 0;
    float right() const { return x + w; }
    float bottom() const { return y + h; }
    float area() const { return std::max(0.0f, w) * std::max(0.0f, h); }
};

inline LayoutRect RectOf(const platform::Json& widget) {
    const platform::Json& r = widget["rect"];
    return {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
}

inline float OverlapArea(const LayoutRect& a, const LayoutRect& b) {
    float w = std::min(a.right(), b.right()) - std::max(a.x, b.x), h = std::min(a.bottom(), b.bottom()) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

inline bool IsWorldLabel(const platform::Json& widget) { return widget.value("worldSpace", false); }

// `inner` is `outer` or lies under it in the scene.
inline bool PathWithin(const std::string& inner, const std::string& outer) {
    return inner == outer || (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 && inner[outer.size()] == '/');
}

inline std::string Describe(const platform::Json& widget) { return widget["path"].get<std::string>() + " at " + widget["rect"].dump(); }

// What every screen must hold to:
// - every button and every text of the interface lies wholly inside the window (labels floating over
//   the level follow the scene, and images may be larger on purpose: full-screen shades);
// - labels floating over the level are drawn before every interface widget, so the HUD and the menus
//   stay on top of them;
// - no button is partly covered by an image drawn over it (a panel it pokes out from under): a button
//   under a panel or a shade is covered wholly or not at all.
inline std::vector<std::string> LayoutFaults(const platform::Json& layout) {
    std::vector<std::string> faults;
    const float width = layout["width"].get<float>(), height = layout["height"].get<float>();
    const platform::Json& widgets = layout["widgets"];
    bool interfaceDrawn = false;
    for (size_t i = 0; i < widgets.size(); ++i) {
        const platform::Json& w = widgets[i];
        const LayoutRect r = RectOf(w);
        if (IsWorldLabel(w)) {
            if (interfaceDrawn) faults.push_back(Describe(w) + " floats over the level but is drawn over the interface");
            continue;
        }
        interfaceDrawn = true;
        if (w["kind"] == "image") continue;
        const float slack = 0.5f;  // rounding of scaled reference pixels
        if (r.x < -slack || r.y < -slack || r.right() > width + slack || r.bottom() > height + slack)
            faults.push_back(Describe(w) + " is not wholly inside the " + layout["width"].dump() + "x" + layout["height"].dump() + " window");
        if (w["kind"] != "button" || r.area() <= 0) continue;
        const std::string path = w["path"];
        for (size_t j = i + 1; j < widgets.size(); ++j) {
            const platform::Json& over = widgets[j];
            if (over["kind"] != "image" || PathWithin(over["path"], path)) continue;  // the button's own parts
            const float covered = OverlapArea(r, RectOf(over)) / r.area();
            if (covered > 0.01f && covered < 0.99f)
                faults.push_back(Describe(w) + " is " + std::to_string(static_cast<int>(covered * 100)) + "% under " + Describe(over) +
                                 ": it pokes out from under it");
        }
    }
    return faults;
}

// The first widget whose path ends with `pathTail`, or null.
inline const platform::Json* FindWidget(const platform::Json& layout, const std::string& pathTail) {
    for (const platform::Json& w : layout["widgets"]) {
        const std::string path = w["path"];
        if (path.size() >= pathTail.size() && path.compare(path.size() - pathTail.size(), pathTail.size(), pathTail) == 0) return &w;
    }
    return nullptr;
}

inline std::string JoinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += "\n  " + l;
    return out;
}

}  // namespace test_support
