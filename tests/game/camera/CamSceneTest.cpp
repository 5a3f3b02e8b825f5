// The camera rig of the game scene: at level setup it follows the leader at the range-1 offset,
// through the scene's camera tagged as the main camera, and on every screen shape it takes in the
// streets round the leader where the nearest cops stand.
#include <gtest/gtest.h>

#include "game/characters/Controller.h"
#include "game/level/Cam.h"
#include "game/level/Player.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/LookAtConstraint.h"
#include "platform/animation/PositionConstraint.h"
#include "platform/navigation/NavigationSystem.h"
#include "platform/physics/PhysicsScene.h"
#include "platform/render/Camera.h"
#include "platform/render/Screen.h"
#include "platform/tween/TweenSystem.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;

namespace {

class CamSceneTest : public game_test::GameFixture {
protected:
    // The game as the application boots it, with its engine systems.
    void Boot(int frames) {
        StartEngine();
        NavigationSystem::Instance();
        PhysicsScene::Instance();
        InstallTweens(*engine);
        InstallAnimation(*engine);
        SceneLoader::Load("Scenes/Game");
        Frames(frames);
    }
};

TEST_F(CamSceneTest, TheRigFollowsTheFirstLeader) {
    Boot(3);
    Cam* cam = HLBehaviour::CAM.get();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->gameObject(), Find("Cam"));
    ASSERT_TRUE(cam->hlCamera);
    EXPECT_EQ(cam->hlCamera.get(), Camera::main());
    ASSERT_TRUE(cam->constraint);
    ASSERT_TRUE(cam->lookat);

    ASSERT_TRUE(HLBehaviour::PLAYER);
    Controller* leader = HLBehaviour::PLAYER->GetLeader();
    ASSERT_NE(leader, nullptr);
    Transform* hips = leader->GetHips() ? leader->GetHips() : leader->transform();

    // One of the two slots holds the leader at full weight, the other nothing.
    for (Constraint* c : {static_cast<Constraint*>(cam->constraint.get()), static_cast<Constraint*>(cam->lookat.get())}) {
        ASSERT_EQ(c->sourceCount(), 2);
        int slot = c->GetSource(0).sourceTransform.get() == hips ? 0 : 1;
        EXPECT_EQ(c->GetSource(slot).sourceTransform.get(), hips) << c->GetType().name;
        EXPECT_NEAR(c->GetSource(slot).weight, 1, 1e-4f);
        EXPECT_NEAR(c->GetSource(1 - slot).weight, 0, 1e-4f);
    }
    Vector3 offset = cam->constraint->translationOffset;
    EXPECT_NEAR(offset.y, 5.912f, 1e-3f);
    EXPECT_NEAR(offset.z, 7.882f, 1e-3f);
    EXPECT_LT(Vector3::Distance(cam->transform()->position(), hips->position() + offset), 1e-3f);
    // The camera looks down at the leader from behind along +z.
    Vector3 look = cam->hlCamera->transform()->forward();
    EXPECT_LT(look.y, 0);
    EXPECT_LT(look.z, 0);
}

// On tall phones as on wide screens the view takes in the ground round the leader at the smallest
// horde's distance: to either side, far ahead and behind. Wide screens keep the scene's own field; tall
// ones open it up, as far as the town drawn round the level still fills the view to its top.
TEST_F(CamSceneTest, TheViewTakesInTheStreetsRoundTheLeaderOnEveryScreenShape) {
    Boot(3);
    Cam* cam = HLBehaviour::CAM.get();
    ASSERT_TRUE(cam && cam->hlCamera);
    Camera* camera = cam->hlCamera.get();
    Transform* leader = HLBehaviour::PLAYER->GetLeaderTransform();
    ASSERT_NE(leader, nullptr);
    struct Shape {
        int width, height;
    };
    for (const Shape& s : {Shape{1080, 2340}, Shape{1080, 1920}, Shape{1536, 2048}, Shape{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height));
        Screen::SetResolution(s.width, s.height);
        Frames(2);
        const float vertical = camera->fieldOfView;
        EXPECT_GE(vertical, 60);
        EXPECT_LE(vertical, cam->maxFieldOfView + 0.01f);
        const Vector3 at = leader->position();
        for (const Vector3& around : {Vector3{-2.8f, 0, 0}, Vector3{2.8f, 0, 0}, Vector3{0, 0, -10}, Vector3{0, 0, 3}}) {
            const Vector3 v = camera->WorldToViewportPoint(at + around);
            EXPECT_TRUE(v.z > 0 && v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1)
                << "the ground at (" << around.x << ", " << around.z << ") from the leader shows at " << v.x << ", " << v.y;
        }
    }
}

}  // namespace
