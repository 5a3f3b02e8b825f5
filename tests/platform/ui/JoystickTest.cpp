// The dynamic on-screen joystick: where it appears, the direction it reports, and its release.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Joystick.h"

using namespace platform;

namespace {

class Recorder : public Behaviour, public JoystickReceiver {
    PLATFORM_REFLECT(Recorder, Behaviour)
public:
    std::vector<Vector2> directions;
    int releases = 0;
    void OnJoystickDirection(const Vector2& d) override { directions.push_back(d); }
    void OnJoystickRelease() override { ++releases; }
};
PLATFORM_DEFINE_TYPE(Recorder)
void Recorder::Reflect(TypeBuilder<Recorder>&) {}

class JoystickTest : public ::testing::Test {
protected:
    // Members are built in this order: the engine has to exist before the object and its
    // components are created. The stick is never told of the recorder; sharing its GameObject is
    // enough.
    Engine engine;
    GameObject* go = GameObject::Create("Joystick");
    Joystick* stick = go->AddComponent<Joystick>();
    Recorder* rec = go->AddComponent<Recorder>();
};

TEST_F(JoystickTest, AppearsUnderTheFingerAndReportsTheDragWithinLengthOne) {
    stick->radius = 100;
    EXPECT_FALSE(stick->visible());
    stick->PointerDown(300, 400);
    EXPECT_TRUE(stick->visible());
    EXPECT_EQ(stick->center(), Vector2(300, 400));
    EXPECT_TRUE(rec->directions.empty());  // a touch alone reports nothing

    struct Row {
        Vector2 finger, direction;
    };
    // Each offset from the centre (300, 400) is divided by the radius, and shortened to length one
    // when longer: (600, 800) is (300, 400) away, 500 in all, so it gives (0.6, 0.8). The last row
    // checks that coming back to the centre is reported as zero.
    const Row table[] = {
        {{350, 400}, {0.5f, 0}}, {{300, 300}, {0, -1}}, {{300, 700}, {0, 1}}, {{600, 800}, {0.6f, 0.8f}}, {{300, 400}, {0, 0}}};
    for (const Row& r : table) {
        stick->PointerDrag(r.finger.x, r.finger.y);
        ASSERT_FALSE(rec->directions.empty());
        EXPECT_NEAR(rec->directions.back().x, r.direction.x, 1e-5f);
        EXPECT_NEAR(rec->directions.back().y, r.direction.y, 1e-5f);
        EXPECT_LE(rec->directions.back().Magnitude(), 1.0f + 1e-6f);
    }
    stick->PointerDrag(600, 800);
    // The knob stops at the radius: 300 + 0.6 x 100 and 400 + 0.8 x 100.
    EXPECT_NEAR(stick->knob().x, 360, 1e-3f);
    EXPECT_NEAR(stick->knob().y, 480, 1e-3f);

    stick->PointerUp();
    EXPECT_FALSE(stick->visible());
    EXPECT_EQ(stick->direction(), Vector2::zero());
    EXPECT_EQ(rec->releases, 1);
}

TEST_F(JoystickTest, AScriptSetsTheDirectionDirectly) {
    // No press is needed. (3, 4) has length 5 and is scaled down to one; the (0.2, 0) below is
    // already shorter and passes unchanged.
    stick->SetDirection(3, 4);
    ASSERT_EQ(rec->directions.size(), 1u);
    EXPECT_NEAR(rec->directions[0].x, 0.6f, 1e-5f);
    EXPECT_NEAR(rec->directions[0].y, 0.8f, 1e-5f);
    stick->SetDirection(0.2f, 0);
    EXPECT_NEAR(rec->directions[1].x, 0.2f, 1e-6f);
    stick->Release();
    EXPECT_EQ(rec->releases, 1);
}

TEST_F(JoystickTest, HidingTheStickWhileHeldReleasesIt) {
    stick->PointerDown(10, 10);
    stick->PointerDrag(50, 10);
    // No PointerUp follows: going inactive must itself send the release, or the receiver would
    // keep the last direction.
    go->SetActive(false);
    EXPECT_EQ(rec->releases, 1);
    EXPECT_FALSE(stick->visible());
    go->SetActive(true);
    stick->SetEnabled(false);
    stick->SetDirection(1, 0);  // a disabled stick reports nothing
    EXPECT_EQ(rec->directions.size(), 1u);
}

TEST_F(JoystickTest, ADragWithoutAPressStartsWhereTheFingerIs) {
    // The first drag does the work of a press and makes the finger's place the centre, but unlike
    // a press it reports a zero direction.
    stick->PointerDrag(200, 200);
    EXPECT_TRUE(stick->visible());
    EXPECT_EQ(stick->center(), Vector2(200, 200));
    ASSERT_EQ(rec->directions.size(), 1u);
    EXPECT_EQ(rec->directions[0], Vector2::zero());
}

}  // namespace
