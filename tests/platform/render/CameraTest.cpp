/*
 * Checks the camera's mapping between world and screen, the choice of the main camera, and how
 * screen and quality settings handle bad values. The projection tests send points to the screen
 * and compare them with hand-computed pixels, or send them back and expect the starting point.
 * Screen points carry pixels in x and y and the depth along the view axis in z, which is what
 * makes the way back possible. The cameras are components on game objects, so enabling,
 * deactivating or destroying those objects changes which one is main.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/Mathf.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "tests/platform/render/RenderTestSupport.h"

using namespace platform;

namespace {

class CameraTest : public render_test::RenderFixture {
protected:
    // The tag is set before the component is added, so the camera carries it from the start. By
    // default each camera made here is a candidate for main.
    Camera* MakeCamera(const std::string& name, const std::string& tag = "MainCamera") {
        GameObject* go = GameObject::Create(name);
        go->tag = tag;
        return go->AddComponent<Camera>();
    }
};

// One tolerance serves both the pixels in x and y and the world units in z.
void ExpectNear(const Vector3& expected, const Vector3& actual, float tol) {
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

}  // namespace

TEST_F(CameraTest, PointStraightAheadIsTheScreenCentre) {
    struct Case {
        Vector3 position, euler;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{5, 10, -3}, {0, 90, 0}},
        {{-2, 14, -8}, {55, 30, 0}},  // a game-style camera looking down at the horde
        {{1, 1, 1}, {-20, 200, 15}},
    };
    Camera* cam = MakeCamera("Cam");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.position.x << "," << c.position.y << "," << c.position.z);
        cam->transform()->SetPosition(c.position);
        cam->transform()->SetEulerAngles(c.euler);
        // Going along the camera's own forward keeps the depth at 12 whatever the rotation, while
        // the pixel stays in the centre.
        Vector3 ahead = c.position + cam->transform()->forward() * 12;
        ExpectNear({Screen::width() / 2.0f, Screen::height() / 2.0f, 12}, cam->WorldToScreenPoint(ahead), 1e-2f);
    }
}

TEST_F(CameraTest, FieldOfViewSpansTheScreenHeightAndAspectTheWidth) {
    Camera* cam = MakeCamera("Cam");
    cam->fieldOfView = 90;  // at distance d the top edge is d above the axis
    ExpectNear({Screen::width() / 2.0f, static_cast<float>(Screen::height()), 4},
               cam->WorldToScreenPoint({0, 4, 4}), 1e-2f);
    // The field of view is vertical. Half the visible width at depth 4 is therefore half the
    // height, 4, times the aspect ratio.
    float halfWidth = 4 * cam->aspect();
    ExpectNear({static_cast<float>(Screen::width()), Screen::height() / 2.0f, 4},
               cam->WorldToScreenPoint({halfWidth, 0, 4}), 1e-2f);
    // A negative z marks a point behind the camera; check it before using x and y.
    EXPECT_LT(cam->WorldToScreenPoint({0, 0, -4}).z, 0);  // behind

    Screen::SetResolution(1000, 500);
    EXPECT_FLOAT_EQ(cam->aspect(), 2);
    // At an aspect of 2 the half width at depth 4 is 8, so this point lands on the right edge, at
    // 1000, halfway up.
    ExpectNear({1000, 250, 4}, cam->WorldToScreenPoint({8, 0, 4}), 1e-2f);
}

TEST_F(CameraTest, ScreenPointsAndRaysInvertTheProjection) {
    Camera* cam = MakeCamera("Cam");
    cam->transform()->SetPosition({3, 12, -6});
    cam->transform()->SetEulerAngles({50, -25, 0});
    const Vector3 targets[] = {{0, 0, 0}, {4, 0, 7}, {-3, 1, 2}};
    for (const Vector3& world : targets) {
        Vector3 screen = cam->WorldToScreenPoint(world);
        ExpectNear(world, cam->ScreenToWorldPoint(screen), 1e-3f);

        Ray ray = cam->ScreenPointToRay(screen);
        EXPECT_NEAR(ray.direction.Magnitude(), 1, 1e-5f);
        // It starts on the near plane and passes through the point.
        float along = Vector3::Dot(ray.origin - cam->transform()->position(), cam->transform()->forward());
        // The distance is measured along the view axis. For a ray off the centre, the straight
        // line from the camera to its origin is longer than the near distance.
        EXPECT_NEAR(along, cam->nearClipPlane, 1e-4f);
        // Because the direction has unit length, the dot product is the distance along the ray to
        // the point.
        float t = Vector3::Dot(world - ray.origin, ray.direction);
        ExpectNear(world, ray.GetPoint(t), 1e-3f);
    }
}

TEST_F(CameraTest, MainIsTheFirstEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    // Registered first but without the tag, so it must never be chosen.
    Camera* ui = MakeCamera("UiCam", "Untagged");
    Camera* first = MakeCamera("First");
    Camera* second = MakeCamera("Second");
    Camera* third = MakeCamera("Third");
    EXPECT_EQ(Camera::main(), first);
    first->SetEnabled(false);
    EXPECT_EQ(Camera::main(), second);
    first->SetEnabled(true);  // enabled again: now after the others
    EXPECT_EQ(Camera::main(), second);
    // Deactivating the object takes its camera out just as disabling the component does.
    second->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::main(), third);
    engine.scene().DestroyImmediate(third->gameObject());
    EXPECT_EQ(Camera::main(), first);
    engine.scene().DestroyImmediate(first->gameObject());
    EXPECT_EQ(Camera::main(), nullptr);
    // Two tagged cameras are destroyed and the second is inactive, so the untagged one is all that
    // remains in the list.
    EXPECT_EQ(world->cameras(), (std::vector<Camera*>{ui}));
}

// A bare engine has no render world to register with, yet main must still find the camera and
// respect its enabled state.
TEST(CameraWithoutRenderWorldTest, MainStillFindsTheCamera) {
    Engine engine;
    GameObject* go = GameObject::Create("Cam");
    go->tag = "MainCamera";
    auto* cam = go->AddComponent<Camera>();
    EXPECT_FALSE(cam->isRegistered());
    EXPECT_EQ(Camera::main(), cam);
    cam->SetEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ScreenAndQualitySettingsRefuseBadValues) {
    // A refused size changes nothing: the width stays at its default and the error names the
    // rejected values.
    Screen::SetResolution(0, 100);
    EXPECT_EQ(Screen::width(), Screen::kDefaultWidth);
    EXPECT_TRUE(errors.Contains("Screen.SetResolution", "0x100"));

    EXPECT_EQ(QualitySettings::names()[0], "Low");
    EXPECT_EQ(QualitySettings::names()[2], "High");
    QualitySettings::SetQualityLevel(0);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_FALSE(QualitySettings::shadows());
    // Levels run from 0 to 2. An unknown one is logged and the current level kept, whereas
    // SetLevel and GetLevel below throw.
    QualitySettings::SetQualityLevel(3);
    EXPECT_EQ(QualitySettings::GetQualityLevel(), 0);
    EXPECT_TRUE(errors.Contains("SetQualityLevel", "no quality level 3"));

    QualitySettings::SetLevel(1, {0.6f, true, 0.4f});
    QualitySettings::SetQualityLevel(1);
    EXPECT_FLOAT_EQ(QualitySettings::resolutionScale(), 0.6f);
    EXPECT_TRUE(QualitySettings::shadows());
    EXPECT_FLOAT_EQ(QualitySettings::particleMultiplier(), 0.4f);
    // A resolution scale of zero and a negative particle multiplier are both refused.
    EXPECT_THROW(QualitySettings::SetLevel(1, {0, true, 1}), std::invalid_argument);
    EXPECT_THROW(QualitySettings::SetLevel(1, {1, true, -1}), std::invalid_argument);
    EXPECT_THROW(QualitySettings::GetLevel(5), std::out_of_range);
}
