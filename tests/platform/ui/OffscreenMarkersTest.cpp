// The off-screen markers on a scene built in code: a camera at the origin looking along +z on the
// reference screen, figures in front, beside and behind it, and a HUD rectangle the markers keep off.
#include "platform/ui/OffscreenMarkers.h"

#include <gtest/gtest.h>

#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/ui/Image.h"
#include "platform/ui/OffscreenTarget.h"
#include "platform/ui/RectTransform.h"

using namespace platform;

namespace {

using Rect = RectTransform::Rect;
constexpr float kW = Screen::kDefaultWidth, kH = Screen::kDefaultHeight;

class OffscreenMarkersTest : public ::testing::Test {
protected:
    // Screen's size is shared between tests, so it is put back before anything is laid out. The
    // markers are handed no camera, only the HUD's transform as a place to keep off.
    void SetUp() override {
        Screen::Reset();
        GameObject* cam = GameObject::Create("Camera");
        cam->tag = "MainCamera";
        cam->AddComponent<Camera>();
        GameObject* hud = GameObject::Create("Counter");
        auto* rt = hud->AddComponent<RectTransform>();
        rt->anchor = rt->pivot = Vector2(1, 1);  // the top-right corner, 200 x 100
        rt->sizeDelta = Vector2(200, 100);
        markers = GameObject::Create("Markers")->AddComponent<OffscreenMarkers>();
        markers->arrowSprite = "Arrow";
        markers->boxSprite = "Box";
        markers->keepOut.emplace_back(hud->transform());
    }
    // The height is zeroed so that the object's position alone decides where its marker should
    // point.
    OffscreenTarget* Figure(const Vector3& at, OffscreenTarget::Shape shape = OffscreenTarget::Shape::Arrow) {
        GameObject* go = GameObject::Create("Figure");
        go->transform()->SetPosition(at);
        auto* t = go->AddComponent<OffscreenTarget>();
        t->shape = shape;
        t->height = 0;
        return t;
    }
    // The marker's rectangle on the screen (y down) as the interface lays it out.
    static Rect Placed(const GameObject& marker) {
        return marker.GetComponent<RectTransform>()->ScreenRect(kW, kH, 1);
    }

    Engine engine;
    OffscreenMarkers* markers = nullptr;
};

TEST_F(OffscreenMarkersTest, OnlyFiguresOutOfViewGetAMarkerAtTheEdgeTowardThem) {
    OffscreenTarget* ahead = Figure({0, 0, 10});
    // At depth 10, 40 to the side is about 76 degrees off the view axis and 60 down about 80, far
    // outside the view. The figure behind has a negative depth: dividing its x of -3 by -10 would
    // turn it to the right, which the left-edge check below rules out.
    OffscreenTarget* right = Figure({40, 0, 10});
    OffscreenTarget* below = Figure({0, -60, 10}, OffscreenTarget::Shape::Box);
    OffscreenTarget* behind = Figure({-3, 0, -10});
    engine.Frame(0.02f);
    EXPECT_EQ(ahead->marker(), nullptr) << "a figure in view";
    ASSERT_NE(right->marker(), nullptr);
    ASSERT_NE(below->marker(), nullptr);
    ASSERT_NE(behind->marker(), nullptr);
    EXPECT_EQ(markers->shownCount(), 3);

    const float margin = markers->margin, size = markers->size.x;
    Rect r = Placed(*right->marker());
    EXPECT_NEAR(r.x + r.w, kW - margin, 0.5f) << "at the right edge, inside the safe area";
    EXPECT_NEAR(r.y + r.h / 2, kH / 2, 2) << "level with the figure";
    EXPECT_NEAR(right->marker()->transform()->localEulerAngles().z, 0, 0.5f) << "the arrow points right";
    Rect b = Placed(*below->marker());
    EXPECT_NEAR(b.y + b.h, kH - margin, 0.5f);
    // Compared exactly, since a box is not turned at all, though an arrow for this figure would
    // have to point down.
    EXPECT_EQ(below->marker()->transform()->localEulerAngles().z, 0) << "a box stays upright";
    EXPECT_EQ(below->marker()->GetComponent<Image>()->sprite, "Box");
    EXPECT_EQ(right->marker()->GetComponent<Image>()->sprite, "Arrow");
    Rect k = Placed(*behind->marker());
    EXPECT_NEAR(k.x, margin, 0.5f) << "a figure behind and to the left points left, not mirrored right";
    EXPECT_NEAR(k.w, size, 0.01f);
}

TEST_F(OffscreenMarkersTest, AMarkerNeverCoversTheHudAndStaysOnTheScreenAtEveryShape) {
    // The shapes run from a narrow portrait, 540 / 1170 = 0.46, to a landscape of 1344 / 624 =
    // 2.15.
    for (auto [w, h] : {std::pair{540, 1170}, {720, 1280}, {900, 1200}, {1344, 624}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Screen::SetResolution(w, h);
        // Margin and marker size are in layout pixels, so each is multiplied by this scale before
        // it is compared with the window's pixels.
        const float scale = RectTransform::ReferenceScale(static_cast<float>(w), static_cast<float>(h));
        const Rect hud = markers->keepOut[0]->gameObject()->GetComponent<RectTransform>()->ScreenRect(w, h, scale);
        const Rect safe{markers->margin * scale, markers->margin * scale, w - 2 * markers->margin * scale, h - 2 * markers->margin * scale};
        const Vector2 half = markers->size * (0.5f * scale);
        // The HUD is grown by half a marker on each side, so a marker's centre kept out of the
        // grown rectangle keeps the whole marker off the HUD.
        const std::vector<Rect> blocks{{hud.x - half.x, hud.y - half.y, hud.w + 2 * half.x, hud.h + 2 * half.y}};
        // Every direction around the screen, the top-right one (under the HUD) included.
        for (int deg = 0; deg < 360; deg += 5) {
            float a = deg * 3.14159265f / 180;
            // The screen runs from 0 to 1 here, so a circle of radius 3 round its middle stays
            // outside it: at 45 degrees both coordinates are about 2.62. The positive depth keeps
            // the point in front of the camera.
            Vector3 viewport{0.5f + 3 * std::cos(a), 0.5f + 3 * std::sin(a), 10};
            Vector2 c = OffscreenMarkers::EdgePoint(viewport, static_cast<float>(w), static_cast<float>(h), safe, half, blocks);
            Rect m{c.x - half.x, c.y - half.y, 2 * half.x, 2 * half.y};
            EXPECT_TRUE(m.x >= safe.x - 0.01f && m.y >= safe.y - 0.01f && m.x + m.w <= safe.x + safe.w + 0.01f &&
                        m.y + m.h <= safe.y + safe.h + 0.01f)
                << deg << " degrees: outside the safe area";
            bool overlaps = m.x < hud.x + hud.w && hud.x < m.x + m.w && m.y < hud.y + hud.h && hud.y < m.y + m.h;
            EXPECT_FALSE(overlaps) << deg << " degrees: over the HUD";
        }
    }
    Screen::Reset();
}

TEST_F(OffscreenMarkersTest, ASwitchedOffOrDestroyedFigureLosesItsMarker) {
    OffscreenTarget* asleep = Figure({40, 0, 10});
    OffscreenTarget* dying = Figure({-40, 0, 10});
    engine.Frame(0.02f);
    ASSERT_EQ(markers->shownCount(), 2);
    // Taken now, because the figure it is read from is about to be destroyed, while the marker
    // object lives on.
    GameObject* itsMarker = dying->marker();
    asleep->SetEnabled(false);
    // No frame has run since the switch: disabling clears the marker at once.
    EXPECT_EQ(asleep->marker(), nullptr);
    engine.scene().Destroy(dying);
    // Two frames, so the count is right whether the marker goes in the frame of the destruction or
    // the next.
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_EQ(markers->shownCount(), 0);
    EXPECT_FALSE(itsMarker->activeSelf()) << "the marker is hidden, kept for the next figure";
    asleep->SetEnabled(true);
    engine.Frame(0.02f);
    EXPECT_EQ(markers->shownCount(), 1) << "a figure switched on again is pointed at again";

    // Switched off (the in-game screen hidden between levels), the markers go with it.
    markers->gameObject()->SetActive(false);
    engine.Frame(0.02f);
    // The marker objects are gone from under their parent, not merely hidden as above, and the
    // figure must not keep a pointer to one.
    EXPECT_EQ(markers->transform()->childCount(), 0);
    EXPECT_EQ(asleep->marker(), nullptr);
}

}  // namespace
