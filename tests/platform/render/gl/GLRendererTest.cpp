// The GL renderer on a real driver (Mesa under xvfb-run where there is no display): what the quality
// levels change, faded solids blended over what is behind them, lit colours and shadows on the ground.
#include "platform/render/gl/GLRenderer.h"

#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/render/Screen.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Transform.h"
#include "platform/scene/GameObject.h"
#include "platform/assets/Resources.h"
#include "platform/render/gl/PngWriter.h"
#include "tests/platform/render/gl/GLTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace platform;

namespace {

constexpr int kW = 200, kH = 300;

class GLRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        if ((rerun = gl_test::RanUnderXvfb())) return;
        if (!gl_test::HaveDisplay()) GTEST_SKIP() << "no display and no xvfb-run";
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        window = SDL_CreateWindow("gl", 0, 0, kW, kH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        context = SDL_GL_CreateContext(window);
        ASSERT_NE(context, nullptr) << SDL_GetError();
        Screen::SetResolution(kW, kH);
        QualitySettings::Reset();
        world = &InstallRender(engine);

        Box("Ground", {0, -0.5f, 0}, {20, 1, 20}, Color(0.6f, 0.6f, 0.6f));
        Box("Figure", {0, 1, 0}, {1, 2, 1}, Color(0.9f, 0.1f, 0.1f));
        Box("Wall", {-3, 1, 0}, {1, 2, 1}, Color(0.1f, 0.2f, 1.0f, 0.3f));
        GameObject* cam = GameObject::Create("Main Camera");
        cam->tag = "MainCamera";
        cam->transform()->SetPosition({0, 9, -9});
        cam->transform()->SetEulerAngles({45, 0, 0});
        camera = cam->AddComponent<Camera>();
        std::string error;
        ASSERT_TRUE(renderer.Init(error)) << error;
    }
    void TearDown() override {
        if (rerun) return;
        QualitySettings::Reset();
        Screen::Reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
    void Box(const char* name, Vector3 at, Vector3 size, Color c) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(at);
        auto* r = go->AddComponent<MeshRenderer>();
        r->size = size;
        r->material()->color = c;
    }
    // The drawn colour at a world point (through the camera's own projection).
    Color At(const Vector3& world) {
        Vector3 s = camera->WorldToScreenPoint(world);
        unsigned char px[4] = {};
        glReadPixels(static_cast<int>(s.x), static_cast<int>(s.y), 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return Color(px[0] / 255.f, px[1] / 255.f, px[2] / 255.f);
    }
    void Draw(int level) {
        QualitySettings::SetQualityLevel(level);
        renderer.Render(*world, kW, kH);
        glFinish();
    }

    bool rerun = false;  // the test ran in a child under xvfb-run
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    Engine engine;
    RenderWorld* world = nullptr;
    Camera* camera = nullptr;
    GLRenderer renderer;
};

}  // namespace

TEST_F(GLRendererTest, QualityLevelsChangeResolutionAndShadows) {
    if (rerun) return;
    struct Case {
        int level;
        int width;
        bool planar;
    } cases[] = {{0, 100, false}, {1, 150, false}, {2, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        Draw(c.level);
        const RenderStats& s = renderer.stats();
        EXPECT_EQ(s.renderWidth, c.width);
        EXPECT_EQ(s.renderHeight, kH * c.width / kW);
        EXPECT_EQ(s.meshes, 3);
        EXPECT_EQ(s.transparent, 1);
        EXPECT_EQ(s.shadows, 1) << "one caster (planar) or one blob under the figure; ground and faded wall cast none";
        // High draws the figure's planar shadow on the ground along the light, away from the camera's side.
        Color shade = At({1.0f, 0.0f, 0.3f}), open = At({3, 0, -3});  // beside the figure, in its shadow
        if (c.planar) EXPECT_LT(shade.r, open.r * 0.8f) << "no shadow on the ground behind the figure";
        else EXPECT_NEAR(shade.r, open.r, 0.05f) << "a planar shadow at a level without shadows";
    }
}

TEST_F(GLRendererTest, DrawsLitColoursAndBlendsFadedSolids) {
    if (rerun) return;
    Draw(2);
    Color figure = At({0, 1, -0.5f});  // the figure's face toward the camera
    EXPECT_GT(figure.r, 0.5f);
    EXPECT_LT(figure.g, figure.r * 0.4f);
    EXPECT_LT(figure.b, figure.r * 0.4f);
    // The wall (30% opaque blue) tints the grey behind it without hiding it.
    Color wall = At({-3, 1, -0.5f});
    EXPECT_GT(wall.b, wall.r + 0.1f) << "the faded wall is not drawn";
    EXPECT_GT(wall.r, 0.3f) << "the faded wall hides what is behind it instead of blending";
}

// A material's texture darkens or keeps its colour where the picture is dark or light, tiled over the
// world by its scale; a missing picture is reported once by name and the surface drawn in its colour.
TEST_F(GLRendererTest, TexturesModulateTheColourAndAMissingOneStopsTheDrawNamingIt) {
    if (rerun) return;
    test_support::TempDir dir;
    std::vector<uint8_t> half(64 * 64 * 4, 255);  // left half black, right half white
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x) half[(y * 64 + x) * 4] = half[(y * 64 + x) * 4 + 1] = half[(y * 64 + x) * 4 + 2] = 0;
    std::filesystem::create_directories(dir / "Tex");
    std::string error;
    ASSERT_TRUE(WritePng(dir / "Tex/Half.png", half.data(), 64, 64, error)) << error;
    const std::string root = Resources::Root();
    Resources::SetRoot(dir.Path().string());

    MeshRenderer* ground = nullptr;
    for (MeshRenderer* r : world->meshRenderers())
        if (r->gameObject()->name == "Ground") ground = r;
    ASSERT_NE(ground, nullptr);
    Material* m = ground->material();
    m->mainTexture = "Tex/Half";
    m->mainTextureScale = Vector2(0.1f, 0.1f);  // one picture every 10 units
    Draw(2);
    Color dark = At({2, 0, -3}), light = At({-3, 0, -3});  // u = 0.2 and 0.7 (wrapped)
    EXPECT_LT(dark.r, 0.05f) << "the black half of the picture";
    EXPECT_GT(light.r, 0.3f) << "the white half keeps the material's colour";

    // As the content check refuses it: a picture that cannot be read stops the game, naming the file.
    m->mainTexture = "Tex/Missing";
    try {
        Draw(2);
        ADD_FAILURE() << "drawn without its picture";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("Tex/Missing.png: cannot open: does not exist"), std::string::npos) << e.what();
    }
    m->mainTexture = "Tex/Half";
    Draw(2);
    EXPECT_LT(At({2, 0, -3}).r, 0.05f) << "drawn again once the picture is there";
    Resources::SetRoot(root);
}

// The sky fills what is above the horizon; below it, where nothing is drawn, the background shows.
TEST_F(GLRendererTest, TheSkyFillsAboveTheHorizonOnly) {
    if (rerun) return;
    camera->transform()->SetPosition({0, 2, -9});
    camera->transform()->SetEulerAngles({0, 0, 0});  // level: the upper half of the view is above the horizon
    camera->backgroundColor = Color(1, 0, 1, 1);
    camera->skyHorizonColor = Color(0.8f, 0.9f, 1, 1);
    camera->skyZenithColor = Color(0.2f, 0.4f, 0.9f, 1);
    auto pixel = [](int x, int y) {
        unsigned char px[4] = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        return Color(px[0] / 255.f, px[1] / 255.f, px[2] / 255.f);
    };
    Draw(2);
    EXPECT_NEAR(pixel(kW / 2, kH - 2).g, 0, 0.01f) << "no sky: the background";
    camera->sky = true;
    Draw(2);
    Color top = pixel(kW / 2, kH - 2), nearHorizon = pixel(2, kH / 2 + 4);
    EXPECT_GT(top.b, 0.8f);
    EXPECT_LT(top.r, nearHorizon.r) << "deeper blue overhead than at the horizon";
    EXPECT_NEAR(nearHorizon.g, 0.9f, 0.08f);
    // Looking down past the ground's edge: below the horizon the background stays.
    camera->transform()->SetEulerAngles({-20, 0, 0});
    camera->transform()->SetPosition({0, 2, 30});
    Draw(2);
    Color below = pixel(kW / 2, 2);
    EXPECT_NEAR(below.g, 0, 0.01f) << "the sky is not drawn below the horizon";
}

namespace {

std::vector<unsigned char> Frame() {
    std::vector<unsigned char> px(static_cast<size_t>(kW) * kH * 4);
    glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

// Pixels whose colour differs by more than `tolerance` (0..255) in some channel.
int Differing(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int tolerance = 24) {
    int n = 0;
    for (size_t i = 0; i < a.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[i + c] - b[i + c]) > tolerance) {
                ++n;
                break;
            }
    return n;
}

}  // namespace

// A capsule is drawn as one mesh whose half-spheres the shaders fit to its proportions: the picture
// (the solid and its shadow) matches a cylinder between two balls, tall and squat, near and farther.
TEST_F(GLRendererTest, CapsulesLookLikeACylinderBetweenTwoBalls) {
    if (rerun) return;
    struct Shape {
        Vector3 at;
        float diameter, height;
    } shapes[] = {{{2.5f, 2, 1}, 1, 3}, {{-2, 1, 3}, 0.8f, 1.4f}, {{0.5f, 1.5f, 4}, 0.5f, 2.4f}};
    // Farther off, coarser meshes of the two draw the outlines a pixel apart here and there.
    struct View {
        Vector3 eye;
        const char* name;
        int share;  // at most 1 / share of the covered pixels may differ
    } views[] = {{{0, 9, -9}, "near", 20}, {{0, 24, -24}, "farther", 6}};
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        camera->transform()->SetPosition(v.eye);
        Draw(2);
        const auto without = Frame();
        std::vector<GameObject*> made;
        auto add = [&](const char* name, Vector3 at, MeshShape shape, Vector3 size) {
            GameObject* go = GameObject::Create(name);
            go->transform()->SetPosition(at);
            auto* r = go->AddComponent<MeshRenderer>();
            r->shape = shape, r->size = size;
            r->material()->color = Color(0.2f, 0.8f, 0.3f);
            made.push_back(go);
        };
        for (const Shape& s : shapes) add("Capsule", s.at, MeshShape::Capsule, {s.diameter, s.height, s.diameter});
        Draw(2);
        const auto capsules = Frame();
        for (GameObject* go : made) engine.scene().DestroyImmediate(go);
        made.clear();
        for (const Shape& s : shapes) {
            float body = s.height - s.diameter;
            add("Body", s.at, MeshShape::Cylinder, {s.diameter, body, s.diameter});
            add("Top", s.at + Vector3(0, body / 2, 0), MeshShape::Sphere, Vector3::one() * s.diameter);
            add("Bottom", s.at - Vector3(0, body / 2, 0), MeshShape::Sphere, Vector3::one() * s.diameter);
        }
        Draw(2);
        const auto pieces = Frame();
        for (GameObject* go : made) engine.scene().DestroyImmediate(go);
        const int covered = Differing(without, pieces);
        ASSERT_GT(covered, 150) << "the shapes and their shadows are on screen";
        EXPECT_LT(Differing(capsules, pieces), covered / v.share) << "of " << covered << " pixels the shapes cover";
    }
}

// What lies outside the view is left out and the picture stays as it was, but a shadow that falls into
// the view from a solid outside it is still drawn.
TEST_F(GLRendererTest, SolidsOutsideTheViewAreLeftOutButTheirShadowsInsideItStay) {
    if (rerun) return;
    Draw(2);
    const auto before = Frame();
    for (int i = 0; i < 40; ++i) Box("Behind", {-20.0f + i, 1, -30}, {0.8f, 2, 0.8f}, Color(1, 1, 0));
    Draw(2);
    EXPECT_EQ(renderer.stats().meshes, 3);
    EXPECT_EQ(renderer.stats().culled, 40);
    EXPECT_EQ(renderer.stats().shadows, 1);
    EXPECT_EQ(Differing(before, Frame(), 0), 0) << "solids behind the camera changed the picture";

    // A box high above and toward the light from a ground point in view: the box is out of the picture,
    // its shadow on that point.
    const Vector3 spot(3, 0, 2);
    const Color open = At(spot);
    const Vector3 light = Vector3(-0.35f, 1.0f, -0.45f).Normalized();
    const float h = 12;
    Box("Overhead", spot + Vector3(light.x / light.y * h, h, light.z / light.y * h), {1, 1, 1}, Color(1, 1, 0));
    Draw(2);
    EXPECT_EQ(renderer.stats().culled, 41) << "the box itself is out of view";
    EXPECT_EQ(renderer.stats().shadows, 2);
    EXPECT_LT(At(spot).r, open.r * 0.8f) << "its shadow is missing from the ground in view";
}

// A solid deep in a hierarchy is drawn where its transform places it: the same picture as the same
// solid at the root with that world position, rotation and scale.
TEST_F(GLRendererTest, NestedSolidsAreDrawnWhereTheirTransformsPlaceThem) {
    if (rerun) return;
    Draw(2);
    const auto empty = Frame();
    GameObject* root = GameObject::Create("Root");
    root->transform()->SetPosition({1, 0.5f, 1});
    root->transform()->SetEulerAngles({0, 30, 0});
    root->transform()->SetLocalScale({1.5f, 1.5f, 1.5f});
    GameObject* arm = GameObject::Create("Arm", root->transform());
    arm->transform()->SetLocalPosition({0.5f, 1, 0});
    arm->transform()->SetLocalEulerAngles({0, 0, 40});
    GameObject* hand = GameObject::Create("Hand", arm->transform());
    hand->transform()->SetLocalPosition({0, 1, 0.5f});
    hand->transform()->SetLocalEulerAngles({20, 0, 0});
    for (GameObject* go : {arm, hand}) {
        auto* r = go->AddComponent<MeshRenderer>();
        r->shape = go == arm ? MeshShape::Capsule : MeshShape::Box;
        r->size = {0.4f, 1.2f, 0.4f};
        r->material()->color = Color(0.9f, 0.6f, 0.1f);
    }
    Draw(2);
    const auto nested = Frame();
    std::vector<GameObject*> flat;
    for (GameObject* go : {arm, hand}) {
        GameObject* copy = GameObject::Create("Flat");
        copy->transform()->SetPosition(go->transform()->position());
        copy->transform()->SetRotation(go->transform()->rotation());
        copy->transform()->SetLocalScale(go->transform()->lossyScale());
        auto* r = copy->AddComponent<MeshRenderer>();
        r->shape = go == arm ? MeshShape::Capsule : MeshShape::Box;
        r->size = {0.4f, 1.2f, 0.4f};
        r->material()->color = Color(0.9f, 0.6f, 0.1f);
        flat.push_back(copy);
    }
    engine.scene().DestroyImmediate(root);
    Draw(2);
    EXPECT_EQ(Differing(nested, Frame(), 2), 0);
    EXPECT_GT(Differing(empty, nested), 200) << "the solids are on screen";
}

// A horde seen from afar, far more transforms than the renderer keeps placements for in a frame, each
// figure a root with a body, a head and an arm under it: drawn (pieces and shadows, with the meshes
// for small pieces) exactly where the same pieces placed at the root with those world placements are.
TEST_F(GLRendererTest, AFarHordeOfNestedFiguresIsDrawnWhereItsTransformsPlaceIt) {
    if (rerun) return;
    camera->transform()->SetPosition({0, 30, -30});
    Draw(2);
    const auto empty = Frame();
    struct Piece {
        MeshShape shape;
        Vector3 at, size;
        Color color;
    };
    const Piece pieces[] = {{MeshShape::Capsule, {0, 0.9f, 0}, {0.5f, 1.4f, 0.5f}, Color(0.2f, 0.8f, 0.3f)},
                            {MeshShape::Sphere, {0, 1.85f, 0}, {0.45f, 0.45f, 0.45f}, Color(0.3f, 0.9f, 0.3f)},
                            {MeshShape::Box, {0.35f, 1.1f, 0}, {0.18f, 0.7f, 0.18f}, Color(0.9f, 0.6f, 0.1f)}};
    std::vector<GameObject*> roots;
    std::vector<Transform*> placed;
    for (int i = 0; i < 600; ++i) {
        GameObject* root = GameObject::Create("Figure");
        root->transform()->SetPosition({-12.0f + (i % 30) * 0.8f, 0, -6.0f + (i / 30) * 0.9f});
        root->transform()->SetEulerAngles({0, static_cast<float>(i * 37 % 360), 0});
        GameObject* hips = GameObject::Create("Hips", root->transform());
        hips->transform()->SetLocalScale({1.1f, 1.1f, 1.1f});
        for (const Piece& p : pieces) {
            GameObject* go = GameObject::Create("Piece", hips->transform());
            go->transform()->SetLocalPosition(p.at);
            go->transform()->SetLocalEulerAngles({static_cast<float>(i % 7) * 5, 0, static_cast<float>(i % 5) * 8});
            auto* r = go->AddComponent<MeshRenderer>();
            r->shape = p.shape, r->size = p.size;
            r->material()->color = p.color;
            placed.push_back(go->transform());
        }
        roots.push_back(root);
    }
    Draw(2);
    const auto nested = Frame();
    const int shadows = renderer.stats().shadows;
    EXPECT_GT(renderer.stats().meshes, 1500) << "the horde is in view";
    for (size_t k = 0; k < placed.size(); ++k) {
        const Piece& p = pieces[k % 3];
        GameObject* copy = GameObject::Create("Flat");
        copy->transform()->SetPosition(placed[k]->position());
        copy->transform()->SetRotation(placed[k]->rotation());
        copy->transform()->SetLocalScale(placed[k]->lossyScale());
        auto* r = copy->AddComponent<MeshRenderer>();
        r->shape = p.shape, r->size = p.size;
        r->material()->color = p.color;
    }
    for (GameObject* root : roots) engine.scene().DestroyImmediate(root);
    Draw(2);
    EXPECT_EQ(renderer.stats().shadows, shadows);
    EXPECT_EQ(Differing(nested, Frame(), 2), 0);
    EXPECT_GT(Differing(empty, nested), 3000) << "the horde and its shadows are on screen";
}

namespace {

// The convex hull of points on the ground (x, z), counter-clockwise.
std::vector<Vector2> Hull(std::vector<Vector2> p) {
    std::sort(p.begin(), p.end(), [](const Vector2& a, const Vector2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](const Vector2& o, const Vector2& a, const Vector2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    std::vector<Vector2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); h[k++] = p[i++])
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0; h[k++] = p[i])
        while (k >= t && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
    h.resize(k - 1);
    return h;
}

// Signed distance from a point to a counter-clockwise convex polygon's boundary, positive inside.
float Inside(const std::vector<Vector2>& poly, const Vector2& q) {
    float d = 1e9f;
    for (size_t i = 0; i < poly.size(); ++i) {
        Vector2 a = poly[i], b = poly[(i + 1) % poly.size()];
        Vector2 e(b.x - a.x, b.y - a.y);
        float len = std::sqrt(e.x * e.x + e.y * e.y);
        d = std::min(d, (e.x * (q.y - a.y) - e.y * (q.x - a.x)) / len);
    }
    return d;
}

}  // namespace

// A standing box's planar shadow is the outline of its corners flattened onto the ground along the
// light: the ground is darkened inside it and left alone outside, with nothing missing in between.
TEST_F(GLRendererTest, ABoxShadowCoversItsCornersFlattenedAlongTheLight) {
    if (rerun) return;
    camera->transform()->SetPosition({0.5f, 14, 0.5f});
    camera->transform()->SetEulerAngles({90, 0, 0});  // straight down
    std::vector<GameObject*> others;
    for (MeshRenderer* r : world->meshRenderers())
        if (r->gameObject()->name != "Ground") others.push_back(r->gameObject());
    for (GameObject* go : others) go->SetActive(false);
    Draw(2);
    const Color open = At({0, 0, 0});
    GameObject* box = GameObject::Create("Crate");
    box->transform()->SetPosition({0, 1.2f, 0});
    box->transform()->SetEulerAngles({10, 30, 0});
    auto* r = box->AddComponent<MeshRenderer>();
    r->size = {1.2f, 1.0f, 0.8f};
    r->material()->color = Color(1, 1, 0);
    Draw(2);
    const Vector3 light = Vector3(-0.35f, 1.0f, -0.45f).Normalized();
    std::vector<Vector2> flat;
    for (int c = 0; c < 8; ++c) {
        Vector3 local((c & 1 ? 0.5f : -0.5f) * 1.2f, (c & 2 ? 0.5f : -0.5f) * 1.0f, (c & 4 ? 0.5f : -0.5f) * 0.8f);
        Vector3 w = box->transform()->TransformPoint(local);
        flat.emplace_back(w.x - light.x * w.y / light.y, w.z - light.z * w.y / light.y);
    }
    const std::vector<Vector2> shadow = Hull(flat);
    int inside = 0, outside = 0, unshaded = 0, stray = 0;
    std::string first;
    for (float x = -3; x <= 2; x += 0.1f)
        for (float z = -3; z <= 2; z += 0.1f) {
            const float d = Inside(shadow, Vector2(x, z));
            if (std::fabs(d) < 0.08f) continue;  // the outline's own pixels
            const Color c = At({x, 0, z});
            if (c.b < c.r * 0.6f) continue;  // the (yellow) box itself, over the ground seen from above
            const bool wrong = d > 0 ? !(c.r < open.r * 0.8f) : std::fabs(c.r - open.r) > 0.03f;
            (d > 0 ? inside : outside) += 1;
            if (wrong) {
                (d > 0 ? unshaded : stray) += 1;
                if (first.empty()) first = "first at " + std::to_string(x) + ", " + std::to_string(z);
            }
        }
    EXPECT_EQ(unshaded, 0) << "ground inside the outline left unshadowed; " << first;
    EXPECT_EQ(stray, 0) << "shadow outside the outline; " << first;
    EXPECT_GT(inside, 50);
    EXPECT_GT(outside, 500);
}
