/*
 * Checks how mesh renderers choose their look and how render components enter and leave the render
 * world's lists. A colour is looked up in the property overrides, then in the renderer's own
 * material copy, then in the shared material. Activation, enabling, destruction and instantiation
 * change the lists, and the tests compare these with the expected pointers. Templates stay out of
 * the lists until they are instantiated into a scene.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/assets/Resources.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "tests/platform/render/RenderTestSupport.h"

using namespace platform;

namespace {

class RendererTest : public render_test::RenderFixture {
protected:
    RendererTest() {
        shared.assetPath = "Materials/Skin";
        shared.color = Color::green();
        other.assetPath = "Materials/Blood";
        other.color = Color::red();
    }
    MeshRenderer* MakeRenderer(const std::string& name, Transform* parent = nullptr) {
        auto* r = GameObject::Create(name, parent)->AddComponent<MeshRenderer>();
        // Renderers made here all point at the same fixture material, so a change leaking from one
        // to another shows up, and tests can compare addresses with &shared.
        r->sharedMaterials.emplace_back(&shared);
        return r;
    }
    template <class T>
    static bool Listed(const std::vector<T*>& list, const T* item) {
        return std::find(list.begin(), list.end(), item) != list.end();
    }

    Material shared, other;
};

}  // namespace

TEST_F(RendererTest, MaterialIsAPerRendererCopyMadeOnFirstAccess) {
    MeshRenderer* a = MakeRenderer("A");
    MeshRenderer* b = MakeRenderer("B");
    EXPECT_FALSE(a->HasMaterialInstance());
    // Reading the effective material must not create a copy; only material() does that.
    EXPECT_EQ(a->EffectiveMaterial(), &shared);

    Material* mine = a->material();
    EXPECT_NE(mine, &shared);
    EXPECT_EQ(a->material(), mine);  // made once
    EXPECT_EQ(mine->color, Color::green());
    mine->color = Color::blue();
    mine->SetFloat("_Glossiness", 1);

    EXPECT_EQ(shared.color, Color::green());
    // FindFloat returns null for a property the material lacks, so this shows that the write to
    // the copy added nothing to the shared material.
    EXPECT_EQ(shared.FindFloat("_Glossiness"), nullptr);
    EXPECT_EQ(a->sharedMaterial(), &shared);
    EXPECT_EQ(a->EffectiveColor(), Color::blue());
    EXPECT_EQ(b->EffectiveColor(), Color::green());

    // Giving the slot another material retires the copy of the old one.
    a->sharedMaterials[0] = &other;
    EXPECT_FALSE(a->HasMaterialInstance());
    EXPECT_EQ(a->EffectiveColor(), Color::red());
    // This access makes a new copy, this time from the red material; the earlier blue edit is
    // gone.
    EXPECT_EQ(a->material()->color, Color::red());

    // With no material at all, the copy starts from a default white one.
    auto* bare = GameObject::Create("Bare")->AddComponent<MeshRenderer>();
    // sharedMaterials is empty here, so the lookup has to cope with having no slot 0.
    EXPECT_EQ(bare->EffectiveColor(), Color::white());
    bare->material()->color = Color::yellow();
    EXPECT_EQ(bare->EffectiveColor(), Color::yellow());
}

TEST_F(RendererTest, EffectiveColorPrefersOverrideThenOwnCopyThenShared) {
    MeshRenderer* r = MakeRenderer("R");
    EXPECT_FALSE(r->HasPropertyOverride("_Color"));
    EXPECT_EQ(r->EffectiveColor(), Color::green());

    r->material()->color = Color::blue();
    EXPECT_EQ(r->EffectiveColor(), Color::blue());

    r->SetPropertyBlockColor("_Color", Color::magenta());
    EXPECT_TRUE(r->HasPropertyOverride("_Color"));
    EXPECT_EQ(r->GetPropertyBlockColor("_Color"), Color::magenta());
    EXPECT_EQ(r->EffectiveColor(), Color::magenta());
    EXPECT_EQ(r->material()->color, Color::blue());  // the override changes no material

    // Overrides are per property: another colour still comes from the material.
    r->material()->SetColor("_EmissionColor", Color::grey());
    // Only _Color is overridden at this point, so the lookup for this property falls through to
    // the renderer's own copy.
    EXPECT_EQ(r->EffectiveColor("_EmissionColor"), Color::grey());
    r->SetPropertyBlockFloat("_Glossiness", 0.5f);
    EXPECT_FLOAT_EQ(r->EffectiveFloat("_Glossiness"), 0.5f);

    r->ClearPropertyBlock();
    EXPECT_FALSE(r->HasPropertyOverride("_Color"));
    // Clearing drops the overrides but keeps the material copy, so the colour returns to blue and
    // not to the shared green.
    EXPECT_EQ(r->EffectiveColor(), Color::blue());

    // Reading an override that is not set yields the clear colour and logs an error naming the
    // renderer and the property. HasPropertyOverride is the way to ask without an error.
    EXPECT_EQ(r->GetPropertyBlockColor("_Color"), Color::clear());
    EXPECT_TRUE(errors.Contains("MeshRenderer on R", "\"_Color\""));
}

TEST_F(RendererTest, WorldListsFollowEnableActivationAndDestruction) {
    GameObject* parent = GameObject::Create("Parent");
    // The four components hang under one parent, so switching that parent off and on later tests
    // the whole hierarchy in one step. They are active from the start and therefore listed at
    // once.
    MeshRenderer* mesh = MakeRenderer("Mesh", parent->transform());
    auto* sprite = GameObject::Create("Sprite", parent->transform())->AddComponent<SpriteRenderer>();
    auto* cam = GameObject::Create("Cam", parent->transform())->AddComponent<Camera>();
    auto* ps = GameObject::Create("Sparks", parent->transform())->AddComponent<ParticleSystem>();
    EXPECT_TRUE(Listed(world->meshRenderers(), mesh));
    EXPECT_TRUE(Listed(world->spriteRenderers(), sprite));
    EXPECT_TRUE(Listed(world->cameras(), cam));
    EXPECT_TRUE(Listed(world->particleSystems(), ps));

    mesh->SetEnabled(false);
    EXPECT_FALSE(Listed(world->meshRenderers(), mesh));
    mesh->SetEnabled(true);
    EXPECT_TRUE(Listed(world->meshRenderers(), mesh));

    parent->SetActive(false);
    // These lists can be expected to be entirely empty because every render component so far sits
    // under the parent.
    EXPECT_TRUE(world->meshRenderers().empty());
    EXPECT_TRUE(world->spriteRenderers().empty());
    EXPECT_TRUE(world->cameras().empty());
    EXPECT_TRUE(world->particleSystems().empty());
    parent->SetActive(true);
    EXPECT_EQ(world->meshRenderers().size(), 1u);

    // Removing from the middle keeps the others listed.
    MeshRenderer* second = MakeRenderer("Second");
    MeshRenderer* third = MakeRenderer("Third");
    engine.scene().Destroy(mesh->gameObject());
    // Destroy is given a frame to take effect before the list is checked, whereas DestroyImmediate
    // below is checked straight away.
    engine.Frame(0.02f);
    // The last entry fills the gap: {mesh, second, third} becomes {third, second}. List order is
    // therefore not creation order, and code using these lists can't rely on it.
    EXPECT_EQ(world->meshRenderers(), (std::vector<MeshRenderer*>{third, second}));
    // Destroys the component alone, not its object, which must unlist it just the same.
    engine.scene().DestroyImmediate(third);
    EXPECT_EQ(world->meshRenderers(), (std::vector<MeshRenderer*>{second}));
}

TEST_F(RendererTest, CopyKeepsTheLookButIsItsOwnRegisteredRenderer) {
    MeshRenderer* original = MakeRenderer("Zombie");
    original->shape = MeshShape::Capsule;
    original->material()->color = Color::blue();
    original->SetPropertyBlockColor("_EmissionColor", Color::red());

    auto* copy = Instantiate(*original);
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->shape, MeshShape::Capsule);
    EXPECT_EQ(copy->sharedMaterial(), &shared);
    // Blue comes from the original's own material copy; had only the shared material been carried
    // over, this would be green.
    EXPECT_EQ(copy->EffectiveColor(), Color::blue());
    EXPECT_EQ(copy->EffectiveColor("_EmissionColor"), Color::red());
    EXPECT_NE(copy->material(), original->material());
    // Changing the duplicate's colour would show on the original if the two still used one
    // material object.
    copy->material()->color = Color::white();
    EXPECT_EQ(original->EffectiveColor(), Color::blue());
    EXPECT_TRUE(Listed(world->meshRenderers(), copy));
    EXPECT_TRUE(Listed(world->meshRenderers(), original));
    // The exact size rules out a renderer being listed twice, which the two membership checks
    // would miss.
    EXPECT_EQ(world->meshRenderers().size(), 2u);
}

TEST_F(RendererTest, TemplatesAreNotDrawnAndLateInstallPicksUpTheScene) {
    GameObject* tmpl = engine.templates().CreateGameObject("Template");
    tmpl->AddComponent<MeshRenderer>();
    EXPECT_TRUE(world->meshRenderers().empty());

    // Objects created from here on land in this newer engine, although the fixture's engine is
    // still alive.
    Engine second;  // a fresh engine, its render world installed after the scene was built
    auto* r = GameObject::Create("Early")->AddComponent<MeshRenderer>();
    auto* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    EXPECT_FALSE(r->isRegistered());
    RenderWorld& late = InstallRender(second);
    // Installing again returns the existing world, so a repeated call neither replaces it nor
    // drops its lists.
    EXPECT_EQ(&InstallRender(second), &late);
    // Comparing whole lists shows that the early objects were picked up once each and that nothing
    // from the fixture's engine slipped in.
    EXPECT_EQ(late.meshRenderers(), (std::vector<MeshRenderer*>{r}));
    EXPECT_EQ(late.cameras(), (std::vector<Camera*>{cam}));
}

TEST_F(RendererTest, TemplateFromFilesIsDrawnOnceInstantiated) {
    // A relative path, so the test depends on being run from the directory that contains tests/.
    Resources::SetRoot("tests/platform/render/fixtures");
    GameObject* barrel = Resources::Load<GameObject>("Templates/Barrel");
    ASSERT_NE(barrel, nullptr);
    // Loading yields a template, which is not drawn; the instantiated copy below is what gets
    // listed.
    EXPECT_TRUE(world->meshRenderers().empty());

    GameObject* copy = Instantiate(*barrel);
    auto* r = copy->GetComponent<MeshRenderer>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(world->meshRenderers(), (std::vector<MeshRenderer*>{r}));
    EXPECT_EQ(r->shape, MeshShape::Cylinder);
    EXPECT_EQ(r->center, Vector3(0, 0.75f, 0));
    ASSERT_NE(r->sharedMaterial(), nullptr);
    EXPECT_EQ(r->sharedMaterial()->assetPath, "Materials/Rust");
    EXPECT_EQ(r->EffectiveColor(), Color(0.6f, 0.3f, 0.1f));
    EXPECT_FLOAT_EQ(r->EffectiveFloat("_Glossiness"), 0.2f);

    auto* sparks = copy->GetComponentInChildren<ParticleSystem>();
    ASSERT_NE(sparks, nullptr);
    EXPECT_TRUE(sparks->isPlaying());
    // The system is already playing, but its particles appear only once a frame has run.
    engine.Frame(0.02f);
    EXPECT_EQ(sparks->particleCount(), 12);
    EXPECT_NEAR(sparks->particles()[0].position.y, 1.5f, 1.0f + 1e-3f);

    // A try block instead of a throw assertion, because the error's fields are inspected too.
    // ADD_FAILURE is reached only if the load succeeds, and the error must say where the problem
    // is as well as what it is.
    try {
        Resources::Load<GameObject>("Templates/BadShape");
        ADD_FAILURE() << "accepted an unknown shape";
    } catch (const AssetError& e) {
        EXPECT_NE(e.place.find("shape"), std::string::npos) << e.place;
        EXPECT_NE(e.problem.find("Cube"), std::string::npos) << e.problem;
    }
    // Resources is static and outlives this test's engine, so what was loaded here is dropped
    // before other tests run.
    Resources::Clear();
}
