// The town around the levels: whatever the level's size, none of its standing scenery (blocks, trees)
// stands inside the level, where figures would walk through it; and its ground reaches past everything
// the camera can see from anywhere on the level, so no frame shows the empty background.
#include <gtest/gtest.h>

#include <cmath>

#include "game/core/Game.h"
#include "game/level/Map.h"
#include "game/level/Surroundings.h"
#include "game/core/DataManager.h"
#include "platform/core/Quaternion.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Transform.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;

namespace {

class TownTest : public game_test::GameFixture {
protected:
    // The home screen of `level` (1 is the first map; 5 the largest of the shipped ones).
    void ShowLevel(int level) {
        while (HLBehaviour::DATAMANAGER->GetLevel() < level) HLBehaviour::DATAMANAGER->NextLevel();
        HLBehaviour::GAME->SetState(Game::States::Playing);
        HLBehaviour::GAME->SetState(Game::States::Home);
        Frames(2);
    }
    // The level's ground rectangle (x0, x1, z0, z1), from its renderers.
    void LevelArea(float a[4]) {
        a[0] = a[2] = 1e9f, a[1] = a[3] = -1e9f;
        std::vector<MeshRenderer*> rs;
        HLBehaviour::GAME->map()->gameObject()->GetComponentsInChildren<MeshRenderer>(rs);
        for (const MeshRenderer* r : rs) {
            Vector3 c = r->transform()->position(), s = r->transform()->lossyScale();
            float hx = std::fabs(s.x * r->size.x) / 2, hz = std::fabs(s.z * r->size.z) / 2;
            a[0] = std::min(a[0], c.x - hx), a[1] = std::max(a[1], c.x + hx);
            a[2] = std::min(a[2], c.z - hz), a[3] = std::max(a[3], c.z + hz);
        }
    }
};

}  // namespace

TEST_F(TownTest, StandingSceneryKeepsOutOfEveryLevelAndTheGroundOutreachesTheView) {
    StartGame(3);
    GameObject* town = Find("Town");
    ASSERT_NE(town, nullptr);
    auto* surroundings = town->GetComponent<Surroundings>();
    ASSERT_NE(surroundings, nullptr);
    const Camera* camera = Find("Cam/Main Camera")->GetComponent<Camera>();

    int hiddenOnFirst = -1;
    for (int level : {1, 5}) {
        SCOPED_TRACE("level " + std::to_string(level));
        if (level > 1) ShowLevel(level);
        float area[4];
        LevelArea(area);
        if (level == 1) hiddenOnFirst = surroundings->hiddenCount();
        int standing = 0;
        std::vector<MeshRenderer*> rs;
        town->GetComponentsInChildren<MeshRenderer>(rs);  // the shown ones
        float groundHalf = 0;
        for (const MeshRenderer* r : rs) {
            Vector3 c = r->transform()->position();
            if (r->shape == MeshShape::Plane) {
                groundHalf = std::max(groundHalf, std::min(r->size.x, r->size.z) / 2);
                continue;
            }
            ++standing;
            float reach = std::max(std::fabs(r->size.x), std::fabs(r->size.z)) * 0.75f;
            bool inside = c.x + reach > area[0] && c.x - reach < area[1] && c.z + reach > area[2] && c.z - reach < area[3];
            EXPECT_FALSE(inside) << r->gameObject()->name << " at " << c.x << ", " << c.z << " stands in the level";
        }
        EXPECT_GT(standing, 100) << "the town around the level is drawn";

        // The camera at its farthest (the offset of the largest horde), over each corner of the level,
        // on the widest screen (3:4): each corner ray of the view meets the ground inside the town's ground.
        const float k = 5 / 4.25f + 0.75f;
        Vector3 offset(0, 6 * k, 8 * k);
        float tanY = std::tan(camera->fieldOfView * 0.5f * 3.14159265f / 180), tanX = tanY * 0.75f;
        for (float x : {area[0], area[1]})
            for (float z : {area[2], area[3]}) {
                Vector3 target(x, 1, z), eye = target + offset;
                Quaternion look = Quaternion::LookRotation(target - eye, Vector3::up());
                for (float sx : {-1.f, 1.f})
                    for (float sy : {-1.f, 1.f}) {
                        Vector3 d = look * Vector3(sx * tanX, sy * tanY, 1);
                        ASSERT_LT(d.y, 0) << "a view ray above the horizon";
                        float t = -eye.y / d.y;
                        Vector3 hit = eye + d * t;
                        EXPECT_LT(std::max(std::fabs(hit.x), std::fabs(hit.z)), groundHalf - 20)
                            << "the view from over (" << x << ", " << z << ") reaches past the town's ground";
                    }
            }
    }
    EXPECT_GT(surroundings->hiddenCount(), hiddenOnFirst) << "the largest level clears more of the town than the first";
}
