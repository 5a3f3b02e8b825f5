#include "platform/ui/UiRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Transform.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontFile.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace platform {

namespace {

enum class Kind { Button, Text, Image };

struct Widget {
    Kind kind = Kind::Text;
    Behaviour* component = nullptr;
    const Text* label = nullptr;  // a button's label text, or the text itself
    char fallback[48] = {};       // a button's label made from its object's name when it has no Text
    float x = 0, y = 0, w = 0, h = 0;
    float fontSize = 0;
    const Color* face = nullptr;  // a button's image colour (white: the default face)
    const Image* image = nullptr; // a button's own image, or the image itself
    bool card = false;            // a card in a row rather than a wide button
    bool marked = false;          // a button with an active image under it (a chosen card)
    bool labelPlaced = false;     // the label has a RectTransform of its own: drawn in labelRect
    bool world = false;           // a label floating over the level (a world-space text)
    RectTransform::Rect labelRect;
    // Where the object stands in the scene's hierarchy: the sibling index at each level from its root
    // (the root's place among the scene's roots first). Later in this order draws over earlier.
    static constexpr int kMaxDepth = 12;
    uint16_t path[kMaxDepth] = {};
    uint8_t depth = 0;
};

// The object's place in the hierarchy, root first; deeper than kMaxDepth counts as its ancestor's.
void FindHierarchyPlace(Widget& wd) {
    uint16_t up[64];
    int n = 0;
    for (const Transform* t = wd.component->transform(); t && n < 64; t = t->parent())
        up[n++] = static_cast<uint16_t>(std::min(t->GetSiblingIndex(), 0xFFFF));
    wd.depth = static_cast<uint8_t>(std::min(n, Widget::kMaxDepth));
    for (int i = 0; i < wd.depth; ++i) wd.path[i] = up[n - 1 - i];
}

// Scene order: parents before their children, earlier siblings (and roots) before later ones.
bool DrawnBefore(const Widget& a, const Widget& b) {
    if (a.world != b.world) return a.world;  // labels over the level lie under every screen widget
    const int n = std::min(a.depth, b.depth);
    for (int i = 0; i < n; ++i)
        if (a.path[i] != b.path[i]) return a.path[i] < b.path[i];
    return a.depth < b.depth;
}

ImU32 Rgba(const Color& c, float alphaScale = 1) {
    auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alphaScale));
}

ImU32 Shade(ImU32 c, float f) {
    int r = static_cast<int>(((c >> IM_COL32_R_SHIFT) & 0xFF) * f), g = static_cast<int>(((c >> IM_COL32_G_SHIFT) & 0xFF) * f);
    int b = static_cast<int>(((c >> IM_COL32_B_SHIFT) & 0xFF) * f), a = static_cast<int>((c >> IM_COL32_A_SHIFT) & 0xFF);
    return IM_COL32(std::min(r, 255), std::min(g, 255), std::min(b, 255), a);
}

// "bPlay" -> "PLAY", "bSetting" -> "SETTING": button objects are named b<Label>.
void LabelFromName(const std::string& name, char* out, size_t size) {
    size_t start = (name.size() > 1 && name[0] == 'b' && std::isupper(static_cast<unsigned char>(name[1]))) ? 1 : 0;
    size_t n = 0;
    for (size_t i = start; i < name.size() && n + 1 < size; ++i) out[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    out[n] = 0;
}

// The Text labelling a button: on its object, else the first under it.
const Text* LabelOf(const Button* b) {
    if (auto* t = b->GetComponent<Text>()) return t;
    return b->GetComponentInChildren<Text>();
}

bool Inside(const Widget& w, float x, float y) { return x >= w.x && x <= w.x + w.w && y >= w.y && y <= w.y + w.h; }

// The scene's joysticks, buttons, texts and images, in the scene's behaviour order: the scene keeps
// the list, so a layout does not walk the behaviours of every figure.
const std::vector<Behaviour*>& WidgetsOf(Scene& scene) {
    return scene.BehavioursOf({&Joystick::StaticType(), &Button::StaticType(), &Text::StaticType(), &Image::StaticType()});
}

}  // namespace

struct UiRenderer::Impl {
    std::vector<Widget> widgets;
    TextureLookup textureLookup;
    // Rectangles of objects with a RectTransform, resolved this frame (parents before children).
    std::vector<std::pair<const Transform*, RectTransform::Rect>> rects;
    std::vector<const Text*> labels;  // texts drawn as button labels this frame
    std::vector<Transform*> rowParents;  // parents of rows of automatically placed cards
    ImFont* font = nullptr;
    std::string fontData;  // the font file's bytes, which the atlas reads from
    float fontBase = 64;
    float scale = 1;
    int width = 0, height = 0;
    // The button under the pointer since it went down (by object, so a destroyed button is noticed).
    Ref<Button> pressed;
    bool pressing = false;
    bool stick = false;     // a finger holds the joystick
    bool keyStick = false;  // the arrow keys hold it
    float knobX = 0, knobY = 0;  // the pointer, window pixels
    Ref<Joystick> joystick;      // the scene's active joystick, found by the last layout

    Impl() {
        widgets.reserve(256);
        labels.reserve(256);
        rowParents.reserve(16);
        rects.reserve(256);
    }

    RectTransform::Rect Screen() const { return {0, 0, static_cast<float>(width), static_cast<float>(height)}; }

    // The rectangle a RectTransform child of `t` is placed in: that of the nearest ancestor (or `t`
    // itself) with a RectTransform, else the screen.
    RectTransform::Rect Container(const Transform* t) {
        for (; t; t = t->parent())
            if (t->gameObject()->GetComponent<RectTransform>()) return Resolve(t);
        return Screen();
    }

    // An object's own local position moves it from where its RectTransform puts it, in reference
    // pixels, y up: what an animation of the object (a counter's hop) changes.
    RectTransform::Rect Nudged(const Transform* t, RectTransform::Rect r) const {
        Vector3 p = t->localPosition();
        r.x += p.x * scale;
        r.y -= p.y * scale;
        return r;
    }

    // Where the object's RectTransform puts it this frame (window pixels, y down).
    RectTransform::Rect Resolve(const Transform* t) {
        for (const auto& [k, r] : rects)
            if (k == t) return r;
        const auto* rt = t->gameObject()->GetComponent<RectTransform>();
        const Transform* parent = t->parent();
        const HorizontalLayout* row = parent ? parent->gameObject()->GetComponent<HorizontalLayout>() : nullptr;
        if (!rt) return Container(parent);
        if (!row) {
            RectTransform::Rect r = Nudged(t, rt->RectIn(Container(parent), scale));
            rects.emplace_back(t, r);
            return r;
        }
        // A row: every laid-out sibling at once, centred in the row's own rectangle.
        RectTransform::Rect box = Container(parent);
        float total = 0;
        int n = 0;
        for (const Transform* c : parent->children()) {
            const auto* crt = c->gameObject()->GetComponent<RectTransform>();
            if (!crt || !c->gameObject()->activeSelf()) continue;
            total += crt->sizeDelta.x * scale;
            ++n;
        }
        total += std::max(0, n - 1) * row->spacing * scale;
        float fit = total > box.w && total > 0 ? box.w / total : 1.0f;
        float x = box.x + (box.w - total * fit) * 0.5f, cy = box.y + box.h * 0.5f;
        RectTransform::Rect mine = rt->RectIn(box, scale);
        for (const Transform* c : parent->children()) {
            const auto* crt = c->gameObject()->GetComponent<RectTransform>();
            if (!crt || !c->gameObject()->activeSelf()) continue;
            RectTransform::Rect r = Nudged(c, {x, cy - crt->sizeDelta.y * scale * fit * 0.5f, crt->sizeDelta.x * scale * fit, crt->sizeDelta.y * scale * fit});
            x += (crt->sizeDelta.x + row->spacing) * scale * fit;
            rects.emplace_back(c, r);
            if (c == t) mine = r;
        }
        return mine;
    }

    // The picture of an image, when it has one and it could be loaded.
    bool SpriteOf(const Image* image, Texture& tex) const {
        if (!image || image->sprite.empty() || !textureLookup) return false;
        tex = textureLookup(image->sprite);
        return tex.id && tex.width > 0 && tex.height > 0;
    }

    // A button among three or more automatically placed sibling buttons: a card of a row.
    static bool InRow(const Button* button) {
        Transform* parent = button->transform()->parent();
        if (!parent) return false;
        int n = 0;
        for (Transform* sib : parent->children()) {
            auto* other = sib->gameObject()->GetComponent<Button>();
            if (other && other->isActiveAndEnabled() && !other->GetComponent<RectTransform>()) ++n;
        }
        return n >= 3;
    }

    // Where automatically placed widgets go this frame: buttons stacked upwards from the bottom
    // centre, except rows of three or more sibling buttons (cards), which sit side by side above the
    // stack; texts and images downwards from the top.
    struct AutoPlacement {
        float buttonW = 0, buttonH = 0, gap = 0, stackTop = 0;
        float cardH = 0, rowTop = 0;
        float textCursor = 0;
        int buttonIndex = 0;
    };
    AutoPlacement placement;

    void Layout(Scene& scene, int w, int h) {
        BeginLayout(scene, w, h);
        PlanAutoPlacement(scene);
        for (Behaviour* b : WidgetsOf(scene)) {
            if (!b || !b->isActiveAndEnabled()) continue;
            if (auto* j = dynamic_cast<Joystick*>(b)) {
                if (!joystick) joystick = j;
                continue;
            }
            Widget wd;
            wd.component = b;
            bool shown = false;
            if (auto* button = dynamic_cast<Button*>(b)) shown = PlaceButton(button, wd);
            else if (auto* text = dynamic_cast<Text*>(b)) shown = PlaceText(text, wd);
            else if (auto* image = dynamic_cast<Image*>(b)) shown = PlaceImage(image, wd);
            if (shown) widgets.push_back(wd);
        }
    }

    // Forgets the last frame's widgets and finds the texts that label buttons (drawn with them).
    void BeginLayout(Scene& scene, int w, int h) {
        widgets.clear();
        labels.clear();
        rects.clear();
        joystick = nullptr;
        width = w, height = h;
        scale = std::min(w / static_cast<float>(Screen::kDefaultWidth), h / static_cast<float>(Screen::kDefaultHeight));
        for (Behaviour* b : WidgetsOf(scene))
            if (auto* button = dynamic_cast<Button*>(b); button && button->isActiveAndEnabled())
                if (const Text* t = LabelOf(button)) labels.push_back(t);
        std::sort(labels.begin(), labels.end());
    }

    // Counts the stacked buttons and the rows of cards, which sets where the stack and the rows begin.
    void PlanAutoPlacement(Scene& scene) {
        int stacked = 0;
        rowParents.clear();
        for (Behaviour* b : WidgetsOf(scene))
            if (auto* button = dynamic_cast<Button*>(b); button && button->isActiveAndEnabled() && !button->GetComponent<RectTransform>()) {
                if (InRow(button)) {
                    Transform* parent = button->transform()->parent();
                    if (std::find(rowParents.begin(), rowParents.end(), parent) == rowParents.end()) rowParents.push_back(parent);
                } else {
                    ++stacked;
                }
            }
        AutoPlacement& p = placement;
        p.buttonW = std::min(width * 0.7f, 440 * scale), p.buttonH = 112 * scale, p.gap = 28 * scale;
        p.stackTop = height - 110 * scale - stacked * p.buttonH - std::max(0, stacked - 1) * p.gap;
        p.cardH = 190 * scale;
        p.rowTop = p.stackTop - (p.cardH + 2 * p.gap) * static_cast<float>(rowParents.size());
        p.textCursor = 70 * scale;
        p.buttonIndex = 0;
    }

    static void SetRect(Widget& wd, const RectTransform::Rect& r) { wd.x = r.x, wd.y = r.y, wd.w = r.w, wd.h = r.h; }

    bool PlaceButton(Button* button, Widget& wd) {
        wd.kind = Kind::Button;
        wd.label = LabelOf(button);
        if (!wd.label) LabelFromName(button->gameObject()->name, wd.fallback, sizeof wd.fallback);
        wd.fontSize = (wd.label ? wd.label->fontSize : 48) * scale;
        if (button->GetComponent<RectTransform>()) SetRect(wd, Resolve(button->transform()));
        else if (InRow(button)) PlaceCard(button, wd);
        else {
            const AutoPlacement& p = placement;
            wd.w = p.buttonW, wd.h = p.buttonH;
            wd.x = (width - p.buttonW) * 0.5f;
            wd.y = p.stackTop + placement.buttonIndex++ * (p.buttonH + p.gap);
        }
        if (auto* image = button->GetComponent<Image>()) wd.face = &image->color, wd.image = image;
        if (wd.label && wd.label->gameObject() != button->gameObject() && wd.label->GetComponent<RectTransform>()) {
            wd.labelPlaced = true;
            wd.labelRect = Resolve(wd.label->transform());
        }
        wd.fontSize = std::min(wd.fontSize, (wd.labelPlaced ? wd.labelRect.h : wd.h) * 0.55f);
        return true;
    }

    // A card: its place among its row's automatically placed siblings, the row centred.
    void PlaceCard(Button* button, Widget& wd) {
        const AutoPlacement& p = placement;
        Transform* parent = button->transform()->parent();
        int row = static_cast<int>(std::find(rowParents.begin(), rowParents.end(), parent) - rowParents.begin());
        int n = 0, index = 0;
        for (Transform* sib : parent->children()) {
            auto* other = sib->gameObject()->GetComponent<Button>();
            if (!other || !other->isActiveAndEnabled() || other->GetComponent<RectTransform>()) continue;
            if (other == button) index = n;
            ++n;
        }
        float cardGap = 20 * scale, cardW = std::min(180 * scale, (width * 0.92f - (n - 1) * cardGap) / n);
        float rowW = n * cardW + (n - 1) * cardGap;
        wd.w = cardW, wd.h = p.cardH;
        wd.x = (width - rowW) * 0.5f + index * (cardW + cardGap);
        wd.y = p.rowTop + row * (p.cardH + 2 * p.gap);
        wd.card = true;
    }

    // False for a button's label (drawn with the button) and for empty or unseen texts.
    bool PlaceText(Text* text, Widget& wd) {
        if (std::binary_search(labels.begin(), labels.end(), static_cast<const Text*>(text))) return false;
        if (text->text.empty()) return false;
        wd.kind = Kind::Text;
        wd.label = text;
        wd.fontSize = text->fontSize * scale;
        ImVec2 size = font ? font->CalcTextSizeA(wd.fontSize, 1e9f, 0, text->text.c_str()) : ImVec2(wd.fontSize * text->text.size() * 0.6f, wd.fontSize);
        if (text->worldSpace) {
            // Centred over the object where the main camera sees it; hidden behind the camera.
            Camera* camera = Camera::main();
            if (!camera) return false;
            Vector3 v = camera->WorldToViewportPoint(text->transform()->position());
            if (v.z <= 0) return false;
            float padX = 14 * scale, padY = 6 * scale;
            wd.w = size.x + 2 * padX;
            wd.h = size.y + 2 * padY;
            wd.x = v.x * width - wd.w * 0.5f;
            wd.y = (1 - v.y) * height - wd.h * 0.5f;
            wd.world = true;
        } else if (text->GetComponent<RectTransform>()) {
            SetRect(wd, Resolve(text->transform()));
        } else {
            float padX = 36 * scale, padY = 14 * scale;
            wd.w = std::max(size.x + 2 * padX, 160 * scale);
            wd.h = size.y + 2 * padY;
            wd.x = (width - wd.w) * 0.5f;
            wd.y = placement.textCursor;
            placement.textCursor += wd.h + 18 * scale;
        }
        return true;
    }

    // False for a button's own image (its face) and an image under a button (which marks it: a
    // chosen card).
    bool PlaceImage(Image* image, Widget& wd) {
        wd.kind = Kind::Image;
        wd.image = image;
        if (image->GetComponent<Button>()) return false;
        if (!image->GetComponent<RectTransform>()) {
            if (Transform* p = image->transform()->parent(); p && p->gameObject()->GetComponent<Button>()) {
                for (Widget& owner : widgets)
                    if (owner.kind == Kind::Button && owner.component->gameObject() == p->gameObject()) owner.marked = true;
                return false;
            }
        }
        if (image->GetComponent<RectTransform>()) {
            SetRect(wd, Resolve(image->transform()));
        } else {
            wd.w = wd.h = 120 * scale;
            wd.x = (width - wd.w) * 0.5f;
            wd.y = placement.textCursor;
            placement.textCursor += wd.h + 18 * scale;
        }
        return true;
    }

    // Widgets draw (and take touches, topmost first) in the order of the scene's hierarchy, whenever
    // their objects were made: a marker made during play stays under an advertisement shown over the
    // game, and labels over the level lie under every screen widget, the HUD and the menus (a level's
    // signs are made after the interface).
    void PutInDrawOrder() {
        for (Widget& w : widgets) FindHierarchyPlace(w);
        std::stable_sort(widgets.begin(), widgets.end(), DrawnBefore);
    }

    // Text with a dark outline so it reads on any background.
    void OutlinedText(ImDrawList* dl, float size, ImVec2 p, ImU32 color, const char* s) {
        ImU32 outline = IM_COL32(20, 16, 30, (color >> IM_COL32_A_SHIFT) & 0xFF);
        float o = std::max(1.5f, size * 0.05f);
        const float d[8][2] = {{-o, 0}, {o, 0}, {0, -o}, {0, o}, {-o, -o}, {o, o}, {-o, o}, {o, -o}};
        for (auto& k : d) dl->AddText(font, size, ImVec2(p.x + k[0], p.y + k[1]), outline, s);
        dl->AddText(font, size, p, color, s);
    }

    // Centred in the widget, shrunk to fit its width.
    void CentredText(ImDrawList* dl, const Widget& wd, ImU32 color, const char* s, float dy = 0) {
        float fs = wd.fontSize;
        ImVec2 size = font->CalcTextSizeA(fs, 1e9f, 0, s);
        if (size.x > wd.w * 0.88f && size.x > 0) {
            fs *= wd.w * 0.88f / size.x;
            size = font->CalcTextSizeA(fs, 1e9f, 0, s);
        }
        ImVec2 p(wd.x + (wd.w - size.x) * 0.5f, wd.y + (wd.h - size.y) * 0.5f + dy);
        OutlinedText(dl, fs, p, color, s);
    }

    // A picture stretched over [a, b], its `border` edge pixels kept at `border` reference pixels (nine
    // pieces), or fitted keeping its proportions.
    void DrawSprite(ImDrawList* dl, const Texture& tex, ImVec2 a, ImVec2 b, ImU32 tint, float border, bool keepAspect) {
        ImTextureID id = tex.id;
        if (keepAspect) {
            float w = b.x - a.x, h = b.y - a.y, k = std::min(w / tex.width, h / tex.height);
            float dw = tex.width * k, dh = tex.height * k;
            a = ImVec2(a.x + (w - dw) * 0.5f, a.y + (h - dh) * 0.5f), b = ImVec2(a.x + dw, a.y + dh);
        }
        if (border <= 0) {
            dl->AddImage(id, a, b, ImVec2(0, 0), ImVec2(1, 1), tint);
            return;
        }
        float bx = std::min(border * scale, (b.x - a.x) * 0.5f), by = std::min(border * scale, (b.y - a.y) * 0.5f);
        float ux = std::min(border / tex.width, 0.5f), uy = std::min(border / tex.height, 0.5f);
        const float xs[4] = {a.x, a.x + bx, b.x - bx, b.x}, ys[4] = {a.y, a.y + by, b.y - by, b.y};
        const float us[4] = {0, ux, 1 - ux, 1}, vs[4] = {0, uy, 1 - uy, 1};
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                if (xs[i + 1] > xs[i] && ys[j + 1] > ys[j])
                    dl->AddImage(id, ImVec2(xs[i], ys[j]), ImVec2(xs[i + 1], ys[j + 1]), ImVec2(us[i], vs[j]), ImVec2(us[i + 1], vs[j + 1]), tint);
    }

    // A button whose image has a picture: the picture tinted by the image's colour (greyed while it
    // cannot be clicked, pressed down while held), the label over it.
    bool DrawSpriteButton(ImDrawList* dl, const Widget& wd, bool down, bool live) {
        Texture tex;
        if (!SpriteOf(wd.image, tex)) return false;
        Color c = wd.image->color;
        if (!live) c = Color(c.r * 0.55f, c.g * 0.55f, c.b * 0.62f, c.a);
        if (down) c = Color(c.r * 0.85f, c.g * 0.85f, c.b * 0.85f, c.a);
        float push = down ? 4 * scale : 0;
        ImVec2 a(wd.x, wd.y + push), b(wd.x + wd.w, wd.y + wd.h + push);
        if (wd.marked) {
            float r = std::min(wd.h * 0.5f, 40 * scale);
            dl->AddRectFilled(ImVec2(a.x - 8 * scale, a.y - 8 * scale), ImVec2(b.x + 8 * scale, b.y + 8 * scale), IM_COL32(255, 226, 90, 230), r);
        }
        DrawSprite(dl, tex, a, b, Rgba(c), wd.image->sliceBorder, wd.image->preserveAspect);
        const char* s = wd.label ? wd.label->text.c_str() : wd.fallback;
        if (!*s) s = wd.fallback;
        Widget face = wd;
        if (wd.labelPlaced) {
            face.x = wd.labelRect.x, face.y = wd.labelRect.y + push, face.w = wd.labelRect.w, face.h = wd.labelRect.h;
            CentredText(dl, face, wd.label ? Rgba(wd.label->color, c.a) : IM_COL32_WHITE, s);
        } else {
            face.y += push, face.h *= 0.88f;  // the picture's lower edge is its raised side
            CentredText(dl, face, wd.label ? Rgba(wd.label->color, c.a) : IM_COL32_WHITE, s);
        }
        return true;
    }

    void DrawButton(ImDrawList* dl, const Widget& wd) {
        auto* button = static_cast<Button*>(wd.component);
        bool down = pressing && pressed.get() == button && Inside(wd, knobX, knobY);
        bool live = button->interactable;
        if (DrawSpriteButton(dl, wd, down, live)) return;
        ImU32 base = live ? IM_COL32(255, 176, 46, 255) : IM_COL32(140, 140, 150, 255);
        if (live && wd.face && (wd.face->r < 0.99f || wd.face->g < 0.99f || wd.face->b < 0.99f)) base = Rgba(Color(wd.face->r, wd.face->g, wd.face->b, 1));
        if (live && wd.card) base = wd.marked ? IM_COL32(120, 220, 90, 255) : IM_COL32(96, 150, 255, 255);
        float r = std::min(wd.h * 0.5f, 36 * scale);
        float lift = down ? 0 : 8 * scale;
        ImVec2 a(wd.x, wd.y), b(wd.x + wd.w, wd.y + wd.h);
        dl->AddRectFilled(ImVec2(a.x, a.y + 10 * scale), ImVec2(b.x, b.y + 10 * scale), IM_COL32(0, 0, 0, 70), r);  // drop shadow
        dl->AddRectFilled(a, b, Shade(base, 0.62f), r);                                                          // the button's side
        ImVec2 ta(a.x, a.y + (8 * scale - lift)), tb(b.x, b.y - lift);
        dl->AddRectFilled(ta, tb, down ? Shade(base, 0.85f) : base, r);
        dl->AddRectFilled(ImVec2(ta.x + r * 0.5f, ta.y + 6 * scale), ImVec2(tb.x - r * 0.5f, ta.y + (tb.y - ta.y) * 0.42f),
                          IM_COL32(255, 255, 255, 60), r * 0.6f);  // highlight
        dl->AddRect(ta, tb, IM_COL32(40, 24, 10, 200), r, 0, 3 * scale);
        if (wd.marked) dl->AddRect(ImVec2(ta.x - 6 * scale, ta.y - 6 * scale), ImVec2(tb.x + 6 * scale, tb.y + 6 * scale),
                                   IM_COL32(255, 240, 120, 255), r + 6 * scale, 0, 6 * scale);
        Widget face = wd;
        face.y = ta.y, face.h = tb.y - ta.y;
        const char* s = wd.label ? wd.label->text.c_str() : wd.fallback;
        if (!*s) s = wd.fallback;
        CentredText(dl, face, wd.label ? Rgba(wd.label->color) : IM_COL32_WHITE, s);
    }

    void DrawText(ImDrawList* dl, const Widget& wd) {
        if (!wd.label->plate) {
            CentredText(dl, wd, Rgba(wd.label->color), wd.label->text.c_str());
            return;
        }
        float r = wd.h * 0.5f;
        dl->AddRectFilled(ImVec2(wd.x, wd.y), ImVec2(wd.x + wd.w, wd.y + wd.h), IM_COL32(22, 18, 36, 170), r);
        dl->AddRect(ImVec2(wd.x, wd.y), ImVec2(wd.x + wd.w, wd.y + wd.h), IM_COL32(255, 255, 255, 90), r, 0, 2 * scale);
        CentredText(dl, wd, Rgba(wd.label->color), wd.label->text.c_str());
    }

    // A picture turned about its centre by `degrees`, counter-clockwise as seen, fitted keeping its proportions.
    static void DrawTurnedSprite(ImDrawList* dl, const Texture& tex, const Widget& wd, float degrees, ImU32 tint) {
        float k = std::min(wd.w / tex.width, wd.h / tex.height), hw = tex.width * k * 0.5f, hh = tex.height * k * 0.5f;
        float a = -degrees * 3.14159265f / 180.0f, c = std::cos(a), s = std::sin(a);  // y down: counter-clockwise is negative
        ImVec2 o(wd.x + wd.w * 0.5f, wd.y + wd.h * 0.5f);
        auto at = [&](float x, float y) { return ImVec2(o.x + x * c - y * s, o.y + x * s + y * c); };
        dl->AddImageQuad(tex.id, at(-hw, -hh), at(hw, -hh), at(hw, hh), at(-hw, hh), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1), ImVec2(0, 1), tint);
    }

    void DrawImage(ImDrawList* dl, const Widget& wd) {
        auto* image = static_cast<Image*>(wd.component);
        Texture tex;
        // An image object turned about z (a marker's arrow) draws its picture turned.
        if (float turn = image->transform()->localEulerAngles().z; turn != 0 && SpriteOf(image, tex)) {
            DrawTurnedSprite(dl, tex, wd, turn, Rgba(image->color));
            return;
        }
        if (SpriteOf(image, tex)) {
            DrawSprite(dl, tex, ImVec2(wd.x, wd.y), ImVec2(wd.x + wd.w, wd.y + wd.h), Rgba(image->color), image->sliceBorder, image->preserveAspect);
            return;
        }
        if (wd.x <= 0 && wd.y <= 0 && wd.x + wd.w >= width && wd.y + wd.h >= height) {
            // A backdrop over the whole window: flat, without a plate's rim and corners at the edges.
            dl->AddRectFilled(ImVec2(0, 0), ImVec2(static_cast<float>(width), static_cast<float>(height)), Rgba(image->color));
            return;
        }
        float r = 18 * scale;
        dl->AddRectFilled(ImVec2(wd.x, wd.y + 6 * scale), ImVec2(wd.x + wd.w, wd.y + wd.h + 6 * scale), IM_COL32(0, 0, 0, 60), r);
        dl->AddRectFilled(ImVec2(wd.x, wd.y), ImVec2(wd.x + wd.w, wd.y + wd.h), Rgba(image->color), r);
        dl->AddRect(ImVec2(wd.x, wd.y), ImVec2(wd.x + wd.w, wd.y + wd.h), IM_COL32(255, 255, 255, 120), r, 0, 3 * scale);
    }

    // The joystick where it says it is (screen pixels, y up), while it shows.
    void DrawStick(ImDrawList* dl) {
        Joystick* j = joystick.get();
        if (!j || !j->visible()) return;
        float radius = std::max(j->radius, 20.0f);
        ImVec2 c(j->center().x, height - j->center().y);
        Vector2 k = j->knob();
        ImVec2 knob(k.x, height - k.y);
        Texture base, top;
        if (textureLookup && !j->baseSprite.empty() && !j->knobSprite.empty()) {
            base = textureLookup(j->baseSprite);
            top = textureLookup(j->knobSprite);
        }
        if (base.id && top.id) {
            float kr = radius * 0.5f;
            dl->AddImage(base.id, ImVec2(c.x - radius, c.y - radius), ImVec2(c.x + radius, c.y + radius), ImVec2(0, 0), ImVec2(1, 1), IM_COL32(255, 255, 255, 220));
            dl->AddImage(top.id, ImVec2(knob.x - kr, knob.y - kr), ImVec2(knob.x + kr, knob.y + kr), ImVec2(0, 0), ImVec2(1, 1), IM_COL32_WHITE);
            return;
        }
        dl->AddCircleFilled(c, radius, IM_COL32(255, 255, 255, 40), 48);
        dl->AddCircle(c, radius, IM_COL32(255, 255, 255, 150), 48, 5 * scale);
        dl->AddCircleFilled(knob, radius * 0.45f, IM_COL32(255, 255, 255, 190), 32);
        dl->AddCircle(knob, radius * 0.45f, IM_COL32(40, 30, 60, 160), 32, 3 * scale);
    }
};

UiRenderer::UiRenderer() : impl_(std::make_unique<Impl>()) {}
UiRenderer::~UiRenderer() = default;

void UiRenderer::LoadFonts() {
    ImGuiIO& io = ImGui::GetIO();
    // Read and checked first: Dear ImGui stops the program on an assertion over a damaged font.
    const std::string file = InterfaceFontFile();
    if (!file.empty()) {
        impl_->fontData = ReadFontFile(file);
        ImFontConfig cfg;
        cfg.OversampleH = 2;
        cfg.FontDataOwnedByAtlas = false;
        impl_->font = io.Fonts->AddFontFromMemoryTTF(impl_->fontData.data(), static_cast<int>(impl_->fontData.size()),
                                                     impl_->fontBase, &cfg);
    }
    if (!impl_->font) {
        ImFontConfig cfg;
        cfg.SizePixels = 26;
        impl_->font = io.Fonts->AddFontDefault(&cfg);
    }
    io.FontDefault = impl_->font;
}

void UiRenderer::PointerDown(float x, float y) {
    Impl& g = *impl_;
    g.knobX = x, g.knobY = y;
    for (auto it = g.widgets.rbegin(); it != g.widgets.rend(); ++it) {  // topmost first
        if (!Inside(*it, x, y)) continue;
        if (it->kind == Kind::Image && static_cast<Image*>(it->component)->raycastTarget) return;  // a blocker
        if (it->kind != Kind::Button) continue;
        auto* button = static_cast<Button*>(it->component);
        if (!button->CanBeClicked()) continue;
        g.pressed = button;
        g.pressing = true;
        return;
    }
    Joystick* j = g.joystick.get();
    if (!j || !j->isActiveAndEnabled()) return;
    g.stick = true;
    g.keyStick = false;
    j->PointerDown(x, g.height - y);
}

void UiRenderer::PointerDrag(float x, float y) {
    Impl& g = *impl_;
    g.knobX = x, g.knobY = y;
    if (!g.stick) return;
    if (Joystick* j = g.joystick.get()) j->PointerDrag(x, g.height - y);
}

void UiRenderer::PointerUp(float x, float y) {
    Impl& g = *impl_;
    g.knobX = x, g.knobY = y;
    if (g.pressing) {
        g.pressing = false;
        Button* button = g.pressed.get();
        g.pressed = nullptr;
        if (!button) return;  // destroyed while held
        for (const Widget& w : g.widgets)
            if (w.component == button && Inside(w, x, y)) {
                button->Click();
                break;
            }
        return;
    }
    if (g.stick) {
        g.stick = false;
        if (Joystick* j = g.joystick.get()) j->PointerUp();
    }
}

void UiRenderer::Draw(Scene& scene, int width, int height) {
    Impl& g = *impl_;
    if (!g.font) g.font = ImGui::GetFont();
    g.Layout(scene, width, height);
    g.PutInDrawOrder();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    for (const Widget& w : g.widgets) {
        switch (w.kind) {
            case Kind::Button: g.DrawButton(dl, w); break;
            case Kind::Text: g.DrawText(dl, w); break;
            case Kind::Image: g.DrawImage(dl, w); break;
        }
    }
    g.DrawStick(dl);
}

void UiRenderer::DrawOverlay(const char* text) {
    Impl& g = *impl_;
    if (!g.font) g.font = ImGui::GetFont();
    ImDrawList* dl = ImGui::GetForegroundDrawList();
    float size = std::max(16.0f, 22 * g.scale);
    ImVec2 extent = g.font->CalcTextSizeA(size, 1e9f, 0, text);
    float top = 190 * g.scale;  // below the counter and cards at the top of the screen
    dl->AddRectFilled(ImVec2(8, top), ImVec2(24 + extent.x, top + 16 + extent.y), IM_COL32(0, 0, 0, 170), 8);
    dl->AddText(g.font, size, ImVec2(16, top + 8), IM_COL32(180, 255, 180, 255), text);
}

void UiRenderer::KeyStick(float x, float y) {
    Impl& g = *impl_;
    Joystick* j = g.joystick.get();
    if (g.stick || !j || !j->isActiveAndEnabled()) return;
    if (x != 0 || y != 0) {
        // The keyboard's stick shows at the lower middle of the screen.
        if (!g.keyStick) j->PointerDown(g.width * 0.5f, g.height * 0.22f);
        g.keyStick = true;
        j->SetDirection(x, y);
    } else if (g.keyStick) {
        g.keyStick = false;
        j->Release();
    }
}

void UiRenderer::SetTextureLookup(TextureLookup lookup) { impl_->textureLookup = std::move(lookup); }

std::vector<UiRenderer::WidgetRect> UiRenderer::Rects() const {
    std::vector<WidgetRect> out;
    for (const Widget& wd : impl_->widgets) {
        WidgetRect r;
        for (const Transform* t = wd.component->transform(); t; t = t->parent())
            r.path = t->gameObject()->name + (r.path.empty() ? "" : "/" + r.path);
        r.kind = wd.kind == Kind::Button ? "button" : wd.kind == Kind::Text ? "text" : "image";
        if (wd.kind == Kind::Button) r.interactable = static_cast<const Button*>(wd.component)->interactable;
        if (wd.label) r.text = wd.label->text;
        r.worldSpace = wd.world;
        r.x = wd.x, r.y = wd.y, r.w = wd.w, r.h = wd.h;
        out.push_back(std::move(r));
    }
    return out;
}

bool UiRenderer::stickHeld() const { return impl_->stick || impl_->keyStick; }
int UiRenderer::widgetCount() const { return static_cast<int>(impl_->widgets.size()); }

bool UiRenderer::ButtonRect(const std::string& objectName, float& x, float& y, float& w, float& h) const {
    for (const Widget& wd : impl_->widgets)
        if (wd.kind == Kind::Button && wd.component->gameObject()->name == objectName) {
            x = wd.x, y = wd.y, w = wd.w, h = wd.h;
            return true;
        }
    return false;
}

}  // namespace platform
