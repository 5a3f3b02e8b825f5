/*
 * Checks how ResourcesManager picks maps by stored level, looks up prefabs and materials by name,
 * reads JSON and defers unloading. Most tests run against a small asset tree made for them, with
 * the lookup lists filled by hand; one runs the real game scene against the shipped materials. The
 * level is read from PlayerPrefs when a map is requested, so tests store it just before calling
 * GetMap.
 */
#include <filesystem>
#include <set>

#include "game/level/Map.h"
#include "game/core/DataManager.h"
#include "gameutils/JsonUtilityArray.h"
#include "game/core/ResourcesManager.h"
#include "platform/render/Material.h"
#include "platform/core/ReflectionCodecs.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using namespace Hollin;

namespace {
class ResourcesTest : public game_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartEngine("tests/fixtures/game");
        data = GameObject::Create("DataManager")->AddComponent<DataManager>();
        resources = GameObject::Create("ResourcesManager")->AddComponent<ResourcesManager>();
    }
    DataManager* data = nullptr;
    ResourcesManager* resources = nullptr;
};
}  // namespace

TEST_F(ResourcesTest, NumberedSeriesEndsAtTheFirstGap) {
    EXPECT_EQ(resources->mapCount(), 5u);  // Map6 exists but Map5 does not
    EXPECT_TRUE(Logged("[Maps/Map] : 5 Map load !"));
}

TEST_F(ResourcesTest, LevelsPlayMapsInOrderThenRandomOnes) {
    for (int level = 1; level <= 5; ++level) {
        PlayerPrefs::SetInt("LEVEL1", level);
        // Levels count from 1 and maps from 0: level 1 gives Map0 and level 5 gives Map4, the last
        // one.
        EXPECT_EQ(resources->GetMap()->name(), "Map" + std::to_string(level - 1));
    }
    PlayerPrefs::SetInt("LEVEL1", 9);
    std::set<std::string> seen;
    // If the draws are even, 60 of them miss one of the five maps about once in 130,000 runs, so
    // the set is expected to fill.
    for (int i = 0; i < 60; ++i) seen.insert(resources->GetMap()->name());
    EXPECT_EQ(seen.size(), 5u);  // drawn anew at every call, from all five
    PlayerPrefs::SetInt("LEVEL1", 0);  // a store edited by hand
    // Level 0 would lead to index -1; the first map is returned instead.
    EXPECT_EQ(resources->GetMap()->name(), "Map0");
}

TEST_F(ResourcesTest, PrefabsMatchExactlyAndTheFirstPairWins) {
    GameObject* box = Resources::Load<GameObject>("Things/Box");
    GameObject* other = Resources::Load<GameObject>("Maps/Map0");
    // The repeated "Box" tests which duplicate wins, and "box" tests that case matters.
    resources->prefabs = {{"Box", box}, {"Box", other}, {"box", other}};
    EXPECT_EQ(resources->GetPrefab("Box"), box);
    EXPECT_EQ(resources->GetPrefab("box"), other);
    EXPECT_EQ(resources->GetPrefab("BOX"), nullptr);
}

TEST_F(ResourcesTest, MaterialsMatchExactlyAndGiveTheirColour) {
    Material red, blue;
    red.color = Color(1, 0, 0, 1);
    blue.color = Color(0, 0, 1, 0.5f);
    resources->materials = {{"Body", &red}, {"Body", &blue}, {"body", &blue}};
    EXPECT_EQ(resources->GetMaterial("Body"), &red);
    EXPECT_EQ(resources->GetMaterial("body"), &blue);
    EXPECT_EQ(resources->GetColor("body"), blue.color);
    EXPECT_EQ(resources->GetColor("Body"), red.color);
    EXPECT_EQ(resources->GetMaterial("BODY"), nullptr);
    EXPECT_TRUE(Logged("[ResourcesManager] no material named BODY"));
    // An unknown name yields opaque white and a log line, so callers of GetColor always get a
    // usable colour.
    EXPECT_EQ(resources->GetColor("Skin"), Color::white());
    EXPECT_TRUE(Logged("[ResourcesManager] no material named Skin"));
}

// The game scene registers every shipped material under its file name.
class ShippedResourcesTest : public game_test::GameFixture {};
TEST_F(ShippedResourcesTest, EveryShippedMaterialIsRegisteredByItsName) {
    StartGame(1);
    ResourcesManager* resources = HLBehaviour::RESOURCESMANAGER.get();
    ASSERT_NE(resources, nullptr);
    size_t files = 0;
    // The path is relative, so the test must run from the directory that holds assets.
    for (const auto& e : std::filesystem::directory_iterator("assets/Materials")) {
        if (e.path().extension() != ".json") continue;
        ++files;
        const std::string name = e.path().stem().string();
        Material* shipped = Resources::Load<Material>("Materials/" + name);
        ASSERT_NE(shipped, nullptr) << name;
        // Compares pointers, not contents: the scene's entry and a load by path must be the same
        // object.
        EXPECT_EQ(resources->GetMaterial(name), shipped) << name;
        EXPECT_EQ(resources->GetColor(name), shipped->color) << name;
    }
    // Without this an empty folder would pass, since the loop would check nothing.
    EXPECT_GT(files, 0u);
    // Every file was found by name above, so equal counts also rule out extra or duplicate
    // entries.
    EXPECT_EQ(resources->materials.size(), files);
}

TEST_F(ResourcesTest, JsonArraysRoundTrip) {
    EXPECT_EQ(GameUtils::JsonUtilityArray::FromJson<int>("[1,2]"), (std::vector<int>{1, 2}));
    EXPECT_EQ(GameUtils::JsonUtilityArray::ToJson(std::vector<int>{1, 2}), "[1,2]");
    // One element of the wrong type fails the whole array rather than being skipped.
    EXPECT_THROW(GameUtils::JsonUtilityArray::FromJson<int>("[1,\"a\"]"), AssetError);
    // A missing file is reported by an empty optional and a log line, not by an exception.
    EXPECT_FALSE(resources->LoadJson<std::vector<int>>("Nowhere").has_value());
    EXPECT_TRUE(Logged("[ JSON: Nowhere not found !"));
}

TEST_F(ResourcesTest, UnloadIsDeferredToTheNextFrameAndHappensOnce) {
    // This Ref only observes the prefab. It does not keep it loaded, which is why it can read
    // empty after the unload.
    Ref<GameObject> box(Resources::Load<GameObject>("Things/Box"));
    resources->UnloadUnusedAssets();
    resources->UnloadUnusedAssets();
    EXPECT_TRUE(box);
    Frames(1);
    EXPECT_FALSE(box);                  // nothing referenced it
    EXPECT_EQ(resources->mapCount(), 5u);  // the maps are held by the loader
    EXPECT_NE(resources->GetMap(), nullptr);
}
