/*
 * Loads JSON fixtures through Resources and checks what comes back, from intact files to refused
 * ones. Two reflected types defined here, a data asset and a behaviour, give the fixtures
 * something to name, and their registered fields are what a file can fill in. Loaded templates
 * live in the engine's template scene and stay dormant; Instantiate makes the live copies whose
 * references and wake-ups are then compared with the template. The last tests look at object
 * lifetime: a failed load leaves no objects, and an unload drops a template once the scene stops
 * referring to it.
 */
#include <gtest/gtest.h>

#include "platform/assets/AssetReader.h"
#include "platform/assets/Resources.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Layers.h"

using namespace platform;

namespace {

class Settings : public Asset {
    PLATFORM_REFLECT(Settings, Asset)
public:
    float speed = 0;
    std::string label;
};
PLATFORM_DEFINE_TYPE(Settings)
void Settings::Reflect(TypeBuilder<Settings>& t) { t.Field("speed", &Settings::speed).Field("label", &Settings::label); }

// Holds one field of each kind the fixtures exercise: a number, an object, a component, a data
// asset and a list.
class Holder : public Behaviour {
    PLATFORM_REFLECT(Holder, Behaviour)
public:
    int count = 0;
    Ref<GameObject> target;
    Ref<Holder> holder;
    Ref<Settings> config;
    std::vector<std::string> names;
    // Left out of Reflect, so it is no field a file can set; it only counts Awake calls.
    int awakes = 0;
    void Awake() override { ++awakes; }
};
PLATFORM_DEFINE_TYPE(Holder)
void Holder::Reflect(TypeBuilder<Holder>& t) {
    // These strings are the keys accepted under "fields" and reappear in error places, as in
    // ".fields.count"; a misspelt "cuont" is refused as unknown.
    t.Field("count", &Holder::count)
        .Field("target", &Holder::target)
        .Field("holder", &Holder::holder)
        .Field("config", &Holder::config)
        .Field("names", &Holder::names);
}

class AssetsTest : public ::testing::Test {
protected:
    // The root is relative, so the tests must run from the directory that contains tests/.
    void SetUp() override { Resources::SetRoot("tests/fixtures/assets"); }
    // Runs before the engine member is destroyed, so the store is emptied while the template scene
    // still exists.
    void TearDown() override { Resources::Clear(); }
    Engine engine;
};

}  // namespace

TEST_F(AssetsTest, TemplateIsReadWithFieldsReferencesAndAssets) {
    GameObject* crate = Resources::Load<GameObject>("Things/Crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->scene(), &engine.templates());
    EXPECT_EQ(crate->tag, "Enemy");
    EXPECT_EQ(crate->layer, LayerMask::NameToLayer("Ground"));
    auto* h = crate->GetComponent<Holder>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->awakes, 0);  // templates never wake
    GameObject* lid = crate->transform()->Find("Lid")->gameObject();
    EXPECT_FALSE(lid->activeSelf());
    EXPECT_EQ(h->target.get(), lid);
    EXPECT_EQ(h->holder.get(), lid->GetComponent<Holder>());
    ASSERT_TRUE(h->config);
    EXPECT_FLOAT_EQ(h->config->speed, 2.5f);
    EXPECT_EQ(h->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Resources::Load<Holder>("Things/Crate"), h);  // cached
    EXPECT_EQ(Resources::Load<Settings>("Things/Config"), h->config.get());
    // A missing file and a file of another kind both give null; only a broken file throws.
    EXPECT_EQ(Resources::Load<GameObject>("Things/Missing"), nullptr);
    EXPECT_EQ(Resources::Load<GameObject>("Things/Config"), nullptr);  // a data asset, not a template
}

TEST_F(AssetsTest, InstancingATemplateWakesTheCopyWithRemappedReferences) {
    GameObject* crate = Resources::Load<GameObject>("Things/Crate");
    GameObject* copy = Instantiate(*crate);
    auto* h = copy->GetComponent<Holder>();
    EXPECT_EQ(h->awakes, 1);
    // A reference inside the template must lead to the copy's own Lid; left unmapped, it would
    // still point into the template.
    EXPECT_EQ(h->target.get(), copy->transform()->Find("Lid")->gameObject());
    EXPECT_EQ(h->config.get(), crate->GetComponent<Holder>()->config.get());  // assets are shared
    EXPECT_EQ(copy->transform()->Find("Lid")->GetComponent<Holder>()->awakes, 0);  // inactive child
}

TEST_F(AssetsTest, ChildrenMayCopyOtherTemplates) {
    GameObject* stack = Resources::Load<GameObject>("Things/Stack");
    ASSERT_EQ(stack->transform()->childCount(), 2);
    EXPECT_EQ(stack->transform()->GetChild(0)->gameObject()->name, "Bottom");
    Transform* top = stack->transform()->GetChild(1);
    EXPECT_EQ(top->gameObject()->name, "Crate");
    EXPECT_EQ(top->localPosition(), (Vector3{0, 5, 0}));
    // The nested copy is remapped too: its target is the Lid beneath itself.
    EXPECT_EQ(top->GetComponent<Holder>()->target.get(), top->Find("Lid")->gameObject());
}

TEST_F(AssetsTest, LoadAllListsAFolderByName) {
    auto all = Resources::LoadAll<GameObject>("Things");
    ASSERT_EQ(all.size(), 2u);  // Config is a data asset
    EXPECT_EQ(all[0].first, "Crate");
    EXPECT_EQ(all[1].first, "Stack");
}

TEST_F(AssetsTest, BrokenFilesAreRefusedWithFilePlaceAndProblem) {
    struct Case {
        const char* path;
        const char* place;
        const char* problem;
    };
    const Case cases[] = {
        {"Broken/Malformed", "line 3, column 46", "malformed JSON"},
        {"Broken/UnknownField", ".components[0] (Holder).fields.cuont", "unknown field \"cuont\" of Holder"},
        {"Broken/UnknownType", ".components[0] (Nope)", "unknown component type \"Nope\""},
        {"Broken/WrongType", ".components[0] (Holder).fields.count", "expected an integer, found a string"},
        {"Broken/Dangling", ".children[0] (B).components[0] (Holder).fields.target", "no object at \"A/C\""},
        {"Broken/WrongComponent", ".components[0] (Holder).fields.holder", "object \"A/B\" has no Holder"},
        {"Broken/Self", "", "includes itself"},
    };
    // Taken before any load and compared after the whole loop, so objects left by any of the
    // refused files would show.
    size_t before = engine.templates().objectCount();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            Resources::Load<GameObject>(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            EXPECT_EQ(e.file, "tests/fixtures/assets/" + std::string(c.path) + ".json");
            // The place must match exactly, while the problem need only contain the given text.
            // Broken/Self expects an empty place.
            EXPECT_EQ(e.place, c.place);
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.problem;
        }
    }
    EXPECT_EQ(engine.templates().objectCount(), before);  // nothing half-built is left behind
}

TEST_F(AssetsTest, UnusedAssetsAreReleasedReferencedOnesKept) {
    GameObject* crate = Resources::Load<GameObject>("Things/Crate");
    Resources::Load<GameObject>("Things/Stack");
    GameObject* keeper = GameObject::Create("Keeper");
    keeper->AddComponent<Holder>()->target = crate;
    // Watches the crate without keeping it: it turns false after the second unload although rc
    // itself is still in scope.
    Ref<GameObject> rc(crate);
    Resources::UnloadUnusedAssets();
    EXPECT_TRUE(rc);                                    // referenced from the scene
    // The config is kept through the crate's Holder, one step further from the scene, so loading
    // it again yields the same object.
    EXPECT_TRUE(Resources::Load<Settings>("Things/Config") == crate->GetComponent<Holder>()->config.get());
    engine.scene().DestroyImmediate(keeper);
    Resources::UnloadUnusedAssets();
    EXPECT_FALSE(rc);
}
