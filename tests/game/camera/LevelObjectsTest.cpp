// The small level behaviours of the camera's neighbourhood: walls that fade near the player, objects
// that face the camera, scrolling textures and spinning objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/core/GlobalState.h"
#include "game/core/HLBehaviour.h"
#include "game/level/Cam.h"
#include "game/level/HideWall.h"
#include "game/level/LookAtCamera.h"
#include "game/level/MaterialStream.h"
#include "game/level/Player.h"
#include "game/level/Rotating.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/LookAtConstraint.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/MeshRenderer.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "tests/support/TestSupport.h"

using namespace platform;
using namespace Hollin;

namespace {

// At this step 50 frames make one second of game time; the frame counts in the tests below are
// worked out from that.
constexpr float kFrame = 0.02f;

// The player is never moved during set-up, so it stands at the origin and a wall's coordinates
// give its distance directly. Tests needing another distance move the player.
class LevelObjectsTest : public ::testing::Test {
protected:
    test_support::LogCapture log;
    std::unique_ptr<Engine> engine;
    // Owns the materials, while renderers and tests hold plain pointers to them. TearDown destroys
    // the engine first, so these outlive the renderers that draw with them.
    std::vector<std::unique_ptr<Material>> materials;  // the shared material assets
    // Belongs to its game object, so the pointer is dead once TearDown has reset the engine.
    Player* player = nullptr;

    void SetUp() override {
        // Global state is reset before the engine exists and again after it is gone. Tests here
        // set PLAYER, CAM and Time::timeScale, and the scrolling test expects Time::time to count
        // from 0.
        ResetGlobalState();
        engine = std::make_unique<Engine>();
        InstallAnimation(*engine);
        GameObject* p = GameObject::Create("Player");
        p->SetActive(false);  // only its position matters here
        player = p->AddComponent<Player>();
        HLBehaviour::PLAYER = player;
    }
    void TearDown() override {
        engine.reset();
        ResetGlobalState();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine->Frame(kFrame);
    }

    Material* NewMaterial(const Color& c) {
        materials.push_back(std::make_unique<Material>());
        materials.back()->color = c;
        // The address stays valid when the vector grows, because only the unique_ptr moves and not
        // the material behind it.
        return materials.back().get();
    }
    // A wall at `at` drawn with shared materials of the given colours.
    Transform* Wall(const std::string& name, const Vector3& at, const std::vector<Color>& colors) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* r = go->AddComponent<MeshRenderer>();
        // Each colour gets a material of its own, in order, so index j in Drawn matches colour j
        // given here.
        for (const Color& c : colors) r->sharedMaterials.emplace_back(NewMaterial(c));
        return go->transform();
    }
    // A HideWall that is created (woken) once `setup` has filled in its fields.
    template <class F>
    HideWall* MakeHideWall(F setup) {
        GameObject* go = GameObject::Create("Walls");
        // HideWall prepares its walls on activation: the first test reads `walls` before any frame
        // has run. Fields set after SetActive(true) would come too late for that.
        go->SetActive(false);
        auto* h = go->AddComponent<HideWall>();
        setup(*h);
        go->SetActive(true);
        return h;
    }
    // Reads the renderer's own materials, which carry the fade, rather than sharedMaterials, which
    // must keep the original colours.
    static Color Drawn(Transform* wall, size_t j = 0) { return wall->GetComponent<MeshRenderer>()->materials()[j]->color; }
};

void ExpectColor(const Color& got, const Color& want, const std::string& what) {
    EXPECT_NEAR(got.r, want.r, 1e-5f) << what;
    EXPECT_NEAR(got.g, want.g, 1e-5f) << what;
    EXPECT_NEAR(got.b, want.b, 1e-5f) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5f) << what;
}

TEST_F(LevelObjectsTest, WallsFadeLinearlyAsThePlayerComesNear) {
    const Color base{1, 0.5f, 0.2f, 1};
    struct Row {
        float distance;
        float alpha;
    };
    // Alpha runs from 0.2 at the player to the wall's own 1 at distance 10: at 2.5 units it is 0.2
    // + 0.8 * 0.25 = 0.4. From 10 outward it is held at 1, hence the row at 15.
    const Row rows[] = {{0, 0.2f}, {2.5f, 0.4f}, {5, 0.6f}, {9.9f, 0.992f}, {10, 1}, {15, 1}};
    std::vector<Transform*> walls;
    for (const Row& r : rows) walls.push_back(Wall("Wall", {r.distance, 0, 0}, {base}));
    HideWall* hide = MakeHideWall([&](HideWall& h) {
        h.init = true;
        h.distance = 10;
        for (Transform* w : walls) h.wallsToInit.emplace_back(w);
    });

    // Fatal on mismatch, since the loop below indexes hide->walls by the position of the wall in
    // the test's own list.
    ASSERT_EQ(hide->walls.size(), walls.size());
    for (size_t i = 0; i < walls.size(); ++i) {
        EXPECT_EQ(hide->walls[i].transform.get(), walls[i]);
        ExpectColor(hide->walls[i].finalColors.at(0), {1, 0.5f, 0.2f, 0.2f}, "faded colour");
    }
    Frames(1);
    for (size_t i = 0; i < walls.size(); ++i)
        ExpectColor(Drawn(walls[i]), {1, 0.5f, 0.2f, rows[i].alpha}, "wall at " + std::to_string(rows[i].distance));
    // The fade is the wall's own: the shared material stays as it was.
    ExpectColor(walls[0]->GetComponent<MeshRenderer>()->sharedMaterial()->color, base, "shared material");

    // The player moving away brings the walls back; measured every frame.
    player->transform()->SetPosition({-20, 0, 0});
    // From x = -20 the nearest wall, at x = 0, is 20 units off, twice the fading distance, so
    // every wall must be back at its base colour.
    Frames(1);
    for (Transform* w : walls) ExpectColor(Drawn(w), base, "player far away");
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LevelObjectsTest, EachMaterialOfAWallFadesFromItsOwnColour) {
    Transform* wall = Wall("Wall", {0, 0, 4}, {{1, 0, 0, 1}, {0, 0, 1, 0.9f}});
    MakeHideWall([&](HideWall& h) {
        h.distance = 8;
        // The entry names only its transform and goes straight into `walls`, bypassing
        // wallsToInit. The faded colours still have to be worked out for it.
        WallHide w;
        w.transform = wall;
        h.walls.push_back(w);
    });
    Frames(1);
    // The wall is 4 of 8 units away, so each alpha is halfway to its faded value. That value is
    // the material's own alpha less 0.8: 1 gives (1 + 0.2) / 2 = 0.6, and 0.9 gives (0.9 + 0.1) /
    // 2 = 0.5. Scaling 0.9 by 0.2 instead would give 0.54.
    ExpectColor(Drawn(wall, 0), {1, 0, 0, 0.6f}, "first material");
    ExpectColor(Drawn(wall, 1), {0, 0, 1, 0.5f}, "second material");
}

TEST_F(LevelObjectsTest, BadWallsAreReportedAndTheOthersStillFade) {
    Transform* bare = GameObject::Create("Bare")->transform();
    bare->SetPosition({1, 0, 0});
    Transform* wall = Wall("Wall", {5, 0, 0}, {{1, 1, 1, 1}});
    MakeHideWall([&](HideWall& h) {
        h.init = true;
        h.distance = 10;
        // The good wall comes last, so it fades only if the two bad entries before it are skipped
        // rather than ending the set-up. The index in the message counts from 0, which makes the
        // null entry wall 1.
        h.wallsToInit = {bare, nullptr, wall};
    });
    Frames(1);
    ExpectColor(Drawn(wall), {1, 1, 1, 0.6f}, "good wall");
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find("'Bare' has no mesh renderer"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[1].text.find("wall 1 has no object"), std::string::npos) << errors[1].text;

    // No fading distance: refused, and the walls keep their colours instead of turning undefined.
    Transform* other = Wall("Other", {0, 0, 0}, {{1, 1, 1, 1}});
    MakeHideWall([&](HideWall& h) {
        h.init = true;
        // The wall stands exactly where the player is, so an unguarded fade would compute 0 / 0
        // here.
        h.distance = 0;
        h.wallsToInit = {other};
    });
    Frames(1);
    ExpectColor(Drawn(other), {1, 1, 1, 1}, "distance 0");
    // The log is not cleared in between, so this is the total for the whole test. The first
    // HideWall has run a second frame by now and must not have repeated its two reports.
    ASSERT_EQ(log.Errors().size(), 3u);
    EXPECT_NE(log.Errors()[2].text.find("distance must be above 0"), std::string::npos);
}

TEST_F(LevelObjectsTest, LookAtCameraFacesTheRigsCamera) {
    GameObject* rig = GameObject::Create("Rig");
    Cam* cam = rig->AddComponent<Cam>();
    GameObject* eye = GameObject::Create("Main Camera", rig->transform());
    eye->tag = "MainCamera";
    cam->hlCamera = eye->AddComponent<Camera>();
    // The eye is a child with no offset of its own, so moving the rig puts the camera at (0, 10,
    // 10).
    rig->transform()->SetPosition({0, 10, 10});
    HLBehaviour::CAM = cam;

    GameObject* sign = GameObject::Create("Sign");
    // Kept inactive until both components are present, because LookAtCamera looks for the
    // constraint as soon as it wakes. The source count is checked before any frame runs.
    sign->SetActive(false);
    auto* aim = sign->AddComponent<LookAtConstraint>();
    sign->AddComponent<LookAtCamera>();
    sign->SetActive(true);

    ASSERT_EQ(aim->sourceCount(), 1);
    EXPECT_EQ(aim->GetSource(0).sourceTransform.get(), eye->transform());
    EXPECT_EQ(aim->GetSource(0).weight, 1);
    // Waking only registers the source; the constraint turns the sign during a frame. The sign is
    // at the origin, so the camera's position is also the direction to face.
    Frames(1);
    Vector3 want = Vector3(0, 10, 10).Normalized();
    EXPECT_LT(Vector3::Distance(sign->transform()->forward(), want), 1e-4f);

    // Without a constraint, or without a camera, it says so.
    GameObject::Create("Bare")->AddComponent<LookAtCamera>();
    // Cleared only after 'Bare' has woken, so that each object has a single fault and the two
    // errors arrive in a known order.
    cam->hlCamera = nullptr;
    GameObject* blind = GameObject::Create("Blind");
    blind->SetActive(false);
    auto* blindAim = blind->AddComponent<LookAtConstraint>();
    blind->AddComponent<LookAtCamera>();
    blind->SetActive(true);
    EXPECT_EQ(blindAim->sourceCount(), 0);
    auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].text.find("'Bare': no look-at constraint"), std::string::npos) << errors[0].text;
    EXPECT_NE(errors[1].text.find("'Blind': the camera rig has no camera"), std::string::npos) << errors[1].text;
}

TEST_F(LevelObjectsTest, MaterialStreamScrollsWithGameTime) {
    GameObject* go = GameObject::Create("River");
    auto* r = go->AddComponent<MeshRenderer>();
    // Two materials, with the stream on the second, so that the first can show that its offset is
    // left alone.
    r->sharedMaterials = {NewMaterial(Color::white()), NewMaterial(Color::blue())};
    auto* stream = go->AddComponent<MaterialStream>();
    stream->materialIndex = 1;
    stream->scrollSpeed = {0.5f, 0};

    // 10 s at 0.5 per second gives an offset of 5: it keeps growing and is not wrapped into 0 to
    // 1.
    Frames(500);  // 10 s
    ASSERT_NEAR(Time::time, 10, 1e-3f);
    Vector2 offset = r->materials()[1]->GetTextureOffset(Material::kMainTex);
    EXPECT_NEAR(offset.x, 5, 1e-3f);
    EXPECT_EQ(offset.y, 0);
    EXPECT_EQ(r->materials()[0]->GetTextureOffset(Material::kMainTex), Vector2::zero());

    // Frozen game: the offset stands still.
    Time::timeScale = 0;
    Frames(50);
    EXPECT_EQ(r->materials()[1]->GetTextureOffset(Material::kMainTex), offset);
    Time::timeScale = 1;
    Frames(50);
    // One more running second adds 0.5. Had the frozen second counted as well, the offset would be
    // 6.
    EXPECT_NEAR(r->materials()[1]->GetTextureOffset(Material::kMainTex).x, 5.5f, 1e-3f);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LevelObjectsTest, MaterialStreamReportsAMissingMaterial) {
    struct Row {
        bool renderer;
        int index;
        const char* message;
    };
    // With one material, 1 is the first index past the end and -1 lies below the start. The
    // messages are matched as substrings, so they may be partial.
    const Row rows[] = {{false, 0, "no mesh renderer"}, {true, 1, "materialIndex 1 is out of range (1 materials)"},
                        {true, -1, "materialIndex -1 is out of range"}};
    for (const Row& row : rows) {
        // Objects of earlier rows stay in the scene and keep running, so the single error expected
        // below also shows that they have fallen silent.
        log.Clear();
        GameObject* go = GameObject::Create("Stream");
        if (row.renderer) go->AddComponent<MeshRenderer>()->sharedMaterials = {NewMaterial(Color::white())};
        auto* stream = go->AddComponent<MaterialStream>();
        // Set after the component was added to an active object, yet the message quotes this
        // value, so the index is checked later than waking.
        stream->materialIndex = row.index;
        stream->scrollSpeed = {1, 1};
        // Two frames, because a report made on each frame would show up as two errors.
        Frames(2);
        ASSERT_EQ(log.Errors().size(), 1u) << row.message;
        EXPECT_NE(log.Errors()[0].text.find(row.message), std::string::npos) << log.Errors()[0].text;
        EXPECT_NE(log.Errors()[0].text.find("'Stream'"), std::string::npos);
    }
}

TEST_F(LevelObjectsTest, RotatingSpinsAboutItsOwnAxisInGameTime) {
    GameObject* go = GameObject::Create("Fan");
    // Tilted, so that its own up is not the world's.
    Quaternion start = Quaternion::Euler(90, 0, 0);
    go->transform()->SetRotation(start);
    auto* spin = go->AddComponent<Rotating>();
    EXPECT_EQ(spin->speed, 20);
    EXPECT_EQ(spin->axis, Vector3(0, 1, 0));

    Frames(50);  // 1 s
    // Multiplying on the right turns about the object's own axis; the reverse order would turn
    // about the world's. One second at the default speed is 20 degrees.
    Quaternion want = start * Quaternion::AngleAxis(20, Vector3::up());
    EXPECT_LT(Quaternion::Angle(go->transform()->rotation(), want), 0.01f);
    // Turning about its own up axis leaves that axis where it was.
    EXPECT_LT(Vector3::Distance(go->transform()->up(), start * Vector3::up()), 1e-4f);

    Time::timeScale = 0;
    Frames(50);
    EXPECT_LT(Quaternion::Angle(go->transform()->rotation(), want), 0.01f);
    Time::timeScale = 1;

    // Another speed and axis.
    spin->speed = -90;
    // The length of 2 must not matter: half a second at -90 degrees per second is -45, whereas an
    // axis used unnormalised as a factor would give -90.
    spin->axis = {0, 0, 2};
    Quaternion before = go->transform()->rotation();
    Frames(25);  // 0.5 s
    EXPECT_LT(Quaternion::Angle(go->transform()->rotation(), before * Quaternion::AngleAxis(-45, Vector3::forward())), 0.01f);
}

}  // namespace
