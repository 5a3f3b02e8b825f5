// The interface backend without a GPU: ImGui builds its draw lists headless, so layout, clicks and
// joystick routing are checked on a scene built in code.
#include "platform/ui/UiRenderer.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include "platform/render/Camera.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Button.h"
#include "platform/ui/HorizontalLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/Joystick.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

using namespace platform;

namespace {

constexpr int kW = 624, kH = 1344;  // the reference screen: one layout pixel is one pixel

struct Steer : Behaviour, JoystickReceiver {
    PLATFORM_REFLECT(Steer, Behaviour)
public:
    Vector2 last;
    int releases = 0;
    void OnJoystickDirection(const Vector2& d) override { last = d; }
    void OnJoystickRelease() override { ++releases; }
};

class UiRendererTest : public ::testing::Test {
protected:
    // The order matters: ImGui keeps its state in a current context, so that comes before the
    // fonts and the IO settings. The display size must be set before the first NewFrame. Clearing
    // IniFilename keeps ImGui from reading or writing its settings file.
    void SetUp() override {
        ImGui::CreateContext();
        ui.LoadFonts();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(kW, kH);
        io.IniFilename = nullptr;
        unsigned char* px;
        int w, h;
        // Called for its side effect: with no graphics backend to do it, this builds the font
        // atlas that NewFrame needs. The pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&px, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(); }
    // The scene moves first, then the interface is drawn between NewFrame and Render. The size
    // goes to Draw alone; ImGui's own display size stays at the reference screen. The rectangles
    // the tests read come from the latest call, so a change to the layout needs another one before
    // it is checked.
    void Frame(int width = kW, int height = kH) {
        engine.Frame(0.02f);
        ImGui::NewFrame();
        ui.Draw(engine.scene(), width, height);
        ImGui::Render();
    }
    // A click appends the name and a semicolon to clicks, so one string shows which buttons fired
    // and in what order. The listener keeps the pointer, not a copy of the text, so the name has
    // to outlive the button; the tests pass literals. The label goes on the button's own object.
    Button* AddButton(const char* name, Transform* parent = nullptr, const char* label = nullptr) {
        GameObject* go = GameObject::Create(name, parent);
        auto* b = go->AddComponent<Button>();
        b->AddListener([this, name] { clicks += name; clicks += ";"; });
        if (label) go->AddComponent<Text>()->text = label;
        return b;
    }
    struct Rect {
        float x = 0, y = 0, w = 0, h = 0;
        float cx() const { return x + w / 2; }
        float cy() const { return y + h / 2; }
    };
    // ASSERT needs a void function, hence EXPECT: an undrawn button is recorded as a failure and
    // the test goes on.
    Rect RectOf(const char* name) {
        Rect r;
        EXPECT_TRUE(ui.ButtonRect(name, r.x, r.y, r.w, r.h)) << name << " was not drawn";
        return r;
    }
    void Tap(float x, float y) {
        ui.PointerDown(x, y);
        ui.PointerUp(x, y);
    }

    // Destroyed in reverse order, so the engine outlives the renderer that draws its scene.
    // TearDown runs before either, so the ImGui context is already gone by then.
    Engine engine;
    UiRenderer ui;
    std::string clicks;
};

PLATFORM_DEFINE_TYPE(Steer)
void Steer::Reflect(TypeBuilder<Steer>&) {}

}  // namespace

// No RectTransform is added here, so the positions come from the automatic layout.
TEST_F(UiRendererTest, AutomaticLayoutStacksButtonsAtTheBottomAndRowsCards) {
    GameObject* menu = GameObject::Create("Menu");
    AddButton("bPlay", menu->transform(), "PLAY");
    AddButton("bSetting", menu->transform());
    GameObject* cards = GameObject::Create("Cards", menu->transform());
    for (const char* c : {"CardA", "CardB", "CardC"}) AddButton(c, cards->transform());
    GameObject* counter = GameObject::Create("copUI", menu->transform());
    counter->AddComponent<Text>()->text = "12";
    Frame();

    Rect play = RectOf("bPlay"), setting = RectOf("bSetting");
    EXPECT_NEAR(play.cx(), kW / 2.0f, 1);
    EXPECT_NEAR(setting.cx(), kW / 2.0f, 1);
    EXPECT_LT(play.y + play.h, setting.y) << "buttons stack in scene order, first on top";
    EXPECT_GT(setting.y, kH * 0.75f) << "the stack sits at the bottom";
    EXPECT_LT(setting.y + setting.h, kH);

    Rect a = RectOf("CardA"), b = RectOf("CardB"), c = RectOf("CardC");
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_FLOAT_EQ(b.y, c.y);
    EXPECT_LT(a.x + a.w, b.x);
    EXPECT_LT(b.x + b.w, c.x);
    EXPECT_LT(a.y + a.h, play.y) << "the row of cards sits above the stack";
    EXPECT_NEAR((a.x + c.x + c.w) / 2, kW / 2.0f, 1);
    // Menu and Cards have nothing of their own to draw and are not counted.
    EXPECT_EQ(ui.widgetCount(), 6) << "five buttons and the counter; the PLAY label is part of its button";
}

TEST_F(UiRendererTest, RectTransformPlacesAWidget) {
    Button* back = AddButton("bBack");
    auto* rt = back->gameObject()->AddComponent<RectTransform>();
    rt->anchor = {0, 1};  // top-left corner
    rt->pivot = {0, 1};
    // Layout counts y upwards and the drawn rectangle counts it downwards: 30 below the top edge
    // is -30 here and 30 in the checks.
    rt->anchoredPosition = {20, -30};
    rt->sizeDelta = {100, 60};
    Frame();
    Rect r = RectOf("bBack");
    EXPECT_FLOAT_EQ(r.x, 20);
    EXPECT_FLOAT_EQ(r.y, 30);
    EXPECT_FLOAT_EQ(r.w, 100);
    EXPECT_FLOAT_EQ(r.h, 60);

    // The local position is added to the anchored one: x is 20 + 5 = 25, and 12 up takes the drawn
    // y from 30 to 18.
    back->transform()->SetLocalPosition({5, 12, 0});  // as an animation of the object moves it: y up
    Frame();
    r = RectOf("bBack");
    EXPECT_FLOAT_EQ(r.x, 25);
    EXPECT_FLOAT_EQ(r.y, 18);
}

TEST_F(UiRendererTest, AClickNeedsPressAndReleaseOnAClickableButton) {
    Button* play = AddButton("bPlay");
    Button* off = AddButton("bOff");
    off->interactable = false;
    Frame();
    Rect p = RectOf("bPlay"), o = RectOf("bOff");

    Tap(p.cx(), p.cy());
    EXPECT_EQ(clicks, "bPlay;");
    ui.PointerDown(p.cx(), p.cy());
    ui.PointerUp(p.cx(), p.y - 200);  // slid off before letting go
    EXPECT_EQ(clicks, "bPlay;");
    Tap(o.cx(), o.cy());
    EXPECT_EQ(clicks, "bPlay;") << "a button that is not interactable was clicked";

    // No frame is drawn between hiding and letting go, so the last drawn rectangle still lies
    // under the finger; the release has to look at the button itself.
    ui.PointerDown(p.cx(), p.cy());
    play->gameObject()->SetActive(false);
    ui.PointerUp(p.cx(), p.cy());
    EXPECT_EQ(clicks, "bPlay;") << "a button hidden while held was clicked";
}

TEST_F(UiRendererTest, PressesOffButtonsDriveTheJoystickInScreenPixels) {
    AddButton("bPlay");
    GameObject* go = GameObject::Create("Joystick");
    auto* stick = go->AddComponent<Joystick>();
    stick->radius = 100;
    auto* steer = go->AddComponent<Steer>();
    Frame();
    Rect p = RectOf("bPlay");

    Tap(p.cx(), p.cy());
    EXPECT_FALSE(stick->visible()) << "a press on a button moved the joystick";

    // Away from the button, so the joystick takes the press. It counts y upwards: 400 from the top
    // is 1344 - 400 = 944 for it.
    ui.PointerDown(300, 400);  // window pixels, y down
    EXPECT_TRUE(stick->visible());
    EXPECT_FLOAT_EQ(stick->center().x, 300);
    EXPECT_FLOAT_EQ(stick->center().y, kH - 400.0f);
    // 50 right and 50 up over the radius of 100 is (0.5, 0.5), length 0.71, so nothing is
    // shortened.
    ui.PointerDrag(350, 400 - 50);  // up and right on screen
    EXPECT_NEAR(steer->last.x, 0.5f, 1e-5);
    EXPECT_NEAR(steer->last.y, 0.5f, 1e-5);
    ui.KeyStick(-1, 0);  // the finger has the stick: keys wait
    EXPECT_NEAR(steer->last.x, 0.5f, 1e-5);
    ui.PointerUp(350, 350);
    EXPECT_FALSE(stick->visible());
    EXPECT_EQ(steer->releases, 1);
    EXPECT_EQ(clicks, "bPlay;") << "joystick presses clicked a button";

    // With no finger down the keys move the stick and show it; a zero from them then counts as
    // letting go, giving the second release.
    ui.KeyStick(0, 1);
    EXPECT_TRUE(stick->visible());
    EXPECT_NEAR(steer->last.y, 1, 1e-5);
    ui.KeyStick(0, 0);
    EXPECT_FALSE(stick->visible());
    EXPECT_EQ(steer->releases, 2);
}

TEST_F(UiRendererTest, ARaycastTargetImageStopsPressesToWhatLiesUnderIt) {
    AddButton("bPlay");
    GameObject* joy = GameObject::Create("Joystick");
    auto* stick = joy->AddComponent<Joystick>();
    stick->radius = 100;
    // A full-screen blocker with a button of its own on top.
    GameObject* blocker = GameObject::Create("Blocker");
    blocker->AddComponent<RectTransform>()->sizeDelta = {4000, 4000};
    auto* image = blocker->AddComponent<Image>();
    image->raycastTarget = true;
    Button* close = AddButton("bClose", blocker->transform());
    auto* rt = close->gameObject()->AddComponent<RectTransform>();
    rt->anchor = {0.5f, 0.9f};
    Frame();
    Rect p = RectOf("bPlay"), c = RectOf("bClose");

    Tap(p.cx(), p.cy());
    // The same point starts the joystick in the test above; here the image takes the press, so the
    // stick stays hidden.
    ui.PointerDown(300, 400);
    EXPECT_FALSE(stick->visible());
    ui.PointerUp(300, 400);
    Tap(c.cx(), c.cy());
    EXPECT_EQ(clicks, "bClose;") << "only the blocker's own button takes taps";

    // Another frame is drawn before the tap, so the press is tested against the image as it now
    // is.
    image->raycastTarget = false;  // a plain image lets presses through
    Frame();
    Tap(p.cx(), p.cy());
    EXPECT_EQ(clicks, "bClose;bPlay;");
}

// A stretched backdrop is the screen at every shape, so what is anchored to its edges (a full-screen
// advertisement's close button, its countdown) stays on the screen; a fixed oversized one put them
// off it.
TEST_F(UiRendererTest, AStretchedBackdropKeepsWhatIsAnchoredToItsEdgesOnTheScreen) {
    GameObject* backdrop = GameObject::Create("AdScreen");
    backdrop->AddComponent<RectTransform>()->stretch = true;
    backdrop->AddComponent<Image>()->raycastTarget = true;
    Button* close = AddButton("bCloseAd", backdrop->transform(), "X");
    auto* rt = close->gameObject()->AddComponent<RectTransform>();
    // Anchor and pivot share the corner, so the button's own top-right corner is what lies 24 in
    // and 24 down from the backdrop's.
    rt->anchor = rt->pivot = {1, 1};
    rt->anchoredPosition = {-24, -24};
    rt->sizeDelta = {100, 100};
    for (auto [w, h] : {std::pair{540, 1170}, {720, 1280}, {900, 1200}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Frame(w, h);
        // The smaller ratio wins, so the layout fits both ways: at 540 x 1170 that is 540 / 624 =
        // 0.865, and the 24-pixel gap becomes 20.8, with the button's right edge at 519.2.
        const float scale = std::min(w / float(kW), h / float(kH));
        // Without this flag the test would pass with no backdrop drawn, since the checks sit
        // inside the match.
        bool backdropSeen = false;
        for (const auto& r : ui.Rects())
            if (r.path == "AdScreen") {
                backdropSeen = true;
                EXPECT_FLOAT_EQ(r.x, 0);
                EXPECT_FLOAT_EQ(r.y, 0);
                EXPECT_FLOAT_EQ(r.w, w);
                EXPECT_FLOAT_EQ(r.h, h);
            }
        EXPECT_TRUE(backdropSeen);
        Rect c = RectOf("bCloseAd");
        EXPECT_NEAR(c.x + c.w, w - 24 * scale, 0.01f) << "at the screen's right edge";
        EXPECT_NEAR(c.y, 24 * scale, 0.01f) << "at the screen's top edge";
        // Emptied for each shape, or the names from earlier rounds would add up in the string.
        clicks.clear();
        Tap(c.cx(), c.cy());
        EXPECT_EQ(clicks, "bCloseAd;");
    }
}

// A label floating over the level (a pressure plate's counter) is part of the scene: it goes under
// the interface even when its object is made after the interface's, as a level's signs are.
TEST_F(UiRendererTest, WorldSpaceLabelsAreDrawnUnderTheInterface) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    Button* back = AddButton("bBack", nullptr, "HOME");
    back->gameObject()->AddComponent<RectTransform>()->sizeDelta = {300, 200};  // at the screen's centre
    GameObject* sign = GameObject::Create("Sign");
    // Ten units straight ahead of the camera projects to the middle of the screen, where the
    // button lies.
    sign->transform()->SetPosition(cam->transform()->position() + cam->transform()->forward() * 10);
    auto* counter = sign->AddComponent<Text>();
    counter->text = "0/4";
    counter->worldSpace = true;
    Frame();

    std::vector<UiRenderer::WidgetRect> rects = ui.Rects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].path, "Sign") << "the world's label is drawn first, under the button";
    EXPECT_TRUE(rects[0].worldSpace);
    EXPECT_EQ(rects[1].path, "bBack");
    EXPECT_FALSE(rects[1].worldSpace);
    const Rect b = RectOf("bBack");
    EXPECT_TRUE(rects[0].x < b.cx() && b.cx() < rects[0].x + rects[0].w && rects[0].y < b.cy() && b.cy() < rects[0].y + rects[0].h)
        << "the label lies over the button's middle, where the drawing order shows";
    // The label covers this point as well; the press must still reach the button.
    Tap(b.cx(), b.cy());
    EXPECT_EQ(clicks, "bBack;");
}

// A row of cards (two of three shown, as the bonus offer does): side by side, centred in the row's
// rectangle, whatever positions the cards' own RectTransforms hold; the children of a card are placed
// in the card; a row too wide for its rectangle shrinks as a whole.
TEST_F(UiRendererTest, HorizontalLayoutCentresTheShownCardsAndPlacesTheirParts) {
    GameObject* cards = GameObject::Create("Cards");
    auto* box = cards->AddComponent<RectTransform>();
    box->anchor = {0.5f, 0.5f};
    // Two cards need 250 + 30 + 250 = 530 and fit in 560 at full size. Three would need 810 and be
    // shrunk, so the full width checked below also shows that the hidden card takes no room.
    box->sizeDelta = {560, 400};
    cards->AddComponent<HorizontalLayout>()->spacing = 30;
    GameObject* hidden = nullptr;
    for (const char* name : {"CardA", "CardB", "CardC"}) {
        Button* card = AddButton(name, cards->transform());
        if (std::string(name) == "CardB") hidden = card->gameObject();
        auto* rt = card->gameObject()->AddComponent<RectTransform>();
        rt->sizeDelta = {250, 360};
        rt->anchoredPosition = {-400, 0};  // ignored inside a row
        GameObject* icon = GameObject::Create("Icon", card->transform());
        icon->AddComponent<Image>();
        auto* irt = icon->AddComponent<RectTransform>();
        // Three quarters up the card is a quarter down from its top: 90 of its 360 pixels.
        irt->anchor = {0.5f, 0.75f};
        irt->sizeDelta = {100, 100};
    }
    hidden->SetActive(false);
    Frame();

    Rect a = RectOf("CardA"), c = RectOf("CardC");
    EXPECT_FLOAT_EQ(a.w, 250);
    EXPECT_FLOAT_EQ(c.x - (a.x + a.w), 30) << "cards apart by the spacing";
    EXPECT_FLOAT_EQ(a.y, c.y);
    EXPECT_NEAR((a.x + c.x + c.w) / 2, kW / 2.0f, 0.01f) << "the pair is centred";
    EXPECT_NEAR(a.cy(), kH / 2.0f, 0.01f);
    int icons = 0;
    for (const auto& w : ui.Rects()) {
        if (w.path != "Cards/CardA/Icon" && w.path != "Cards/CardC/Icon") continue;
        const Rect& card = w.path == "Cards/CardA/Icon" ? a : c;
        ++icons;
        EXPECT_NEAR(w.x + w.w / 2, card.cx(), 0.01f) << w.path;
        EXPECT_NEAR(w.y + w.h / 2, card.y + card.h * 0.25f, 0.01f) << w.path << ": anchored in its card, y up";
    }
    // Both icons must have been met, or the checks in the loop proved nothing.
    EXPECT_EQ(icons, 2);

    // 265 / 530 halves everything, the gap included: 125 + 15 + 125 = 265.
    box->sizeDelta = {265, 400};  // half the width the two cards need
    Frame();
    a = RectOf("CardA"), c = RectOf("CardC");
    EXPECT_NEAR(a.w, 125, 0.01f);
    EXPECT_NEAR(c.x + c.w - a.x, 265, 0.01f) << "the shrunk row fills its rectangle";
}
