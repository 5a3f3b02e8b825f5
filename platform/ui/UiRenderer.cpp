#include "platform/ui/UiRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Transform.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/ui/Button.h"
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
    bool card = false;            // a card in a row rather than a wide button
    bool marked = false;          // a button with an active image under it (a chosen card)
};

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

}  // namespace

struct UiRenderer::Impl {
    std::vector<Widget> widgets;
    std::vector<const Text*> labels;  // texts drawn as button labels this frame
    std::vector<Transform*> rowParents;  // parents of rows of automatically placed cards
    ImFont* font = nullptr;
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

    void Layout(Scene& scene, int w, int h) {
        widgets.clear();
        labels.clear();
        joystick = nullptr;
        width = w, height = h;
        scale = std::min(w / static_cast<float>(Screen::kDefaultWidth), h / static_cast<float>(Screen::kDefaultHeight));
        for (Behaviour* b : scene.behaviours())
            if (auto* button = dynamic_cast<Button*>(b); button && button->isActiveAndEnabled())
                if (const Text* t = LabelOf(button)) labels.push_back(t);
        std::sort(labels.begin(), labels.end());

        // Automatic layout: buttons stacked upwards from the bottom centre, except rows of three or
        // more sibling buttons (cards), which sit side by side above the stack; texts and images go
        // downwards from the top.
        int stacked = 0;
        rowParents.clear();
        for (Behaviour* b : scene.behaviours())
            if (auto* button = dynamic_cast<Button*>(b); button && button->isActiveAndEnabled() && !button->GetComponent<RectTransform>()) {
                if (InRow(button)) {
                    Transform* parent = button->transform()->parent();
                    if (std::find(rowParents.begin(), rowParents.end(), parent) == rowParents.end()) rowParents.push_back(parent);
                } else {
                    ++stacked;
                }
            }
        float buttonW = std::min(w * 0.7f, 440 * scale), buttonH = 112 * scale, gap = 28 * scale;
        float stackTop = h - 110 * scale - stacked * buttonH - std::max(0, stacked - 1) * gap;
        float cardH = 190 * scale;
        float rowTop = stackTop - (cardH + 2 * gap) * static_cast<float>(rowParents.size());
        float textCursor = 70 * scale;
        int buttonIndex = 0;

        for (Behaviour* b : scene.behaviours()) {
            if (!b || !b->isActiveAndEnabled()) continue;
            if (auto* j = dynamic_cast<Joystick*>(b)) {
                if (!joystick) joystick = j;
                continue;
            }
            Widget wd;
            wd.component = b;
            if (auto* button = dynamic_cast<Button*>(b)) {
                wd.kind = Kind::Button;
                wd.label = LabelOf(button);
                if (!wd.label) LabelFromName(button->gameObject()->name, wd.fallback, sizeof wd.fallback);
                wd.fontSize = (wd.label ? wd.label->fontSize : 48) * scale;
                if (auto* rt = b->GetComponent<RectTransform>()) {
                    auto r = rt->ScreenRect(static_cast<float>(w), static_cast<float>(h), scale);
                    wd.x = r.x, wd.y = r.y, wd.w = r.w, wd.h = r.h;
                } else if (InRow(button)) {
                    Transform* parent = button->transform()->parent();
                    int row = static_cast<int>(std::find(rowParents.begin(), rowParents.end(), parent) - rowParents.begin());
                    int n = 0, index = 0;
                    for (Transform* sib : parent->children()) {
                        auto* other = sib->gameObject()->GetComponent<Button>();
                        if (!other || !other->isActiveAndEnabled() || other->GetComponent<RectTransform>()) continue;
                        if (other == button) index = n;
                        ++n;
                    }
                    float cardGap = 20 * scale, cardW = std::min(180 * scale, (w * 0.92f - (n - 1) * cardGap) / n);
                    float rowW = n * cardW + (n - 1) * cardGap;
                    wd.w = cardW, wd.h = cardH;
                    wd.x = (w - rowW) * 0.5f + index * (cardW + cardGap);
                    wd.y = rowTop + row * (cardH + 2 * gap);
                    wd.card = true;
                } else {
                    wd.w = buttonW, wd.h = buttonH;
                    wd.x = (w - buttonW) * 0.5f;
                    wd.y = stackTop + buttonIndex++ * (buttonH + gap);
                }
                if (auto* image = b->GetComponent<Image>()) wd.face = &image->color;
                wd.fontSize = std::min(wd.fontSize, wd.h * 0.55f);
            } else if (auto* text = dynamic_cast<Text*>(b)) {
                if (std::binary_search(labels.begin(), labels.end(), static_cast<const Text*>(text))) continue;
                if (text->text.empty()) continue;
                wd.kind = Kind::Text;
                wd.label = text;
                wd.fontSize = text->fontSize * scale;
                ImVec2 size = font ? font->CalcTextSizeA(wd.fontSize, 1e9f, 0, text->text.c_str()) : ImVec2(wd.fontSize * text->text.size() * 0.6f, wd.fontSize);
                if (text->worldSpace) {
                    // Centred over the object where the main camera sees it; hidden behind the camera.
                    Camera* camera = Camera::main();
                    if (!camera) continue;
                    Vector3 v = camera->WorldToViewportPoint(text->transform()->position());
                    if (v.z <= 0) continue;
                    float padX = 14 * scale, padY = 6 * scale;
                    wd.w = size.x + 2 * padX;
                    wd.h = size.y + 2 * padY;
                    wd.x = v.x * w - wd.w * 0.5f;
                    wd.y = (1 - v.y) * h - wd.h * 0.5f;
                } else if (auto* rt = b->GetComponent<RectTransform>()) {
                    auto r = rt->ScreenRect(static_cast<float>(w), static_cast<float>(h), scale);
                    wd.x = r.x, wd.y = r.y, wd.w = r.w, wd.h = r.h;
                } else {
                    float padX = 36 * scale, padY = 14 * scale;
                    wd.w = std::max(size.x + 2 * padX, 160 * scale);
                    wd.h = size.y + 2 * padY;
                    wd.x = (w - wd.w) * 0.5f;
                    wd.y = textCursor;
                    textCursor += wd.h + 18 * scale;
                }
            } else if (auto* image = dynamic_cast<Image*>(b)) {
                wd.kind = Kind::Image;
                // A button's own image is its face; an image under a button marks it (a chosen card).
                if (b->GetComponent<Button>()) continue;
                if (!b->GetComponent<RectTransform>()) {
                    if (Transform* p = b->transform()->parent(); p && p->gameObject()->GetComponent<Button>()) {
                        for (Widget& owner : widgets)
                            if (owner.kind == Kind::Button && owner.component->gameObject() == p->gameObject()) owner.marked = true;
                        continue;
                    }
                }
                if (auto* rt = b->GetComponent<RectTransform>()) {
                    auto r = rt->ScreenRect(static_cast<float>(w), static_cast<float>(h), scale);
                    wd.x = r.x, wd.y = r.y, wd.w = r.w, wd.h = r.h;
                } else {
                    wd.w = wd.h = 120 * scale;
                    wd.x = (w - wd.w) * 0.5f;
                    wd.y = textCursor;
                    textCursor += wd.h + 18 * scale;
                }
            } else {
                continue;
            }
            widgets.push_back(wd);
        }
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

    void DrawButton(ImDrawList* dl, const Widget& wd) {
        auto* button = static_cast<Button*>(wd.component);
        bool down = pressing && pressed.get() == button && Inside(wd, knobX, knobY);
        bool live = button->interactable;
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
        float r = wd.h * 0.5f;
        dl->AddRectFilled(ImVec2(wd.x, wd.y), ImVec2(wd.x + wd.w, wd.y + wd.h), IM_COL32(22, 18, 36, 170), r);
        dl->AddRect(ImVec2(wd.x, wd.y), ImVec2(wd.x + wd.w, wd.y + wd.h), IM_COL32(255, 255, 255, 90), r, 0, 2 * scale);
        CentredText(dl, wd, Rgba(wd.label->color), wd.label->text.c_str());
    }

    void DrawImage(ImDrawList* dl, const Widget& wd) {
        auto* image = static_cast<Image*>(wd.component);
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
    const char* candidates[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"};
    for (const char* path : candidates) {
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        ImFontConfig cfg;
        cfg.OversampleH = 2;
        impl_->font = io.Fonts->AddFontFromFileTTF(path, impl_->fontBase, &cfg);
        if (impl_->font) break;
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
        if (it->kind != Kind::Button || !Inside(*it, x, y)) continue;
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
