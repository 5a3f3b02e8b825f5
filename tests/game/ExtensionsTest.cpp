/*
 * Checks the helpers that look up children by name and add new objects beneath a parent. SetUp
 * builds a tree with three objects called "Target": one under A, which is Root's first child, and
 * two directly under Root after A. The shared name lets the returned pointer reveal the search
 * order.
 */
#include "gameutils/HlGameObjectExtensions.h"
#include "platform/ui/Text.h"
#include "tests/game/GameFixture.h"

using namespace platform;
using Hollin::GameUtils::HlGameObjectExtensions;

namespace {
class ExtensionsTest : public game_test::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        StartEngine();
        root = GameObject::Create("Root");
        a = GameObject::Create("A", root->transform());
        grandchild = GameObject::Create("Target", a->transform());
        b = GameObject::Create("Target", root->transform());
        second = GameObject::Create("Target", root->transform());
    }
    GameObject *root, *a, *grandchild, *b, *second;
};
}  // namespace

TEST_F(ExtensionsTest, DirectChildSearchTakesTheFirstAndSeesNoGrandchildren) {
    b->SetActive(false);
    EXPECT_EQ(HlGameObjectExtensions::GetChildGameObjectByName(root, "Target", true), b);  // inactive included
    EXPECT_EQ(HlGameObjectExtensions::GetChildGameObjectByName(a, "Target", true), grandchild);
    // Names match by case, and a false last argument keeps a failed search out of the log; the
    // same failure with true is reported.
    EXPECT_EQ(HlGameObjectExtensions::GetChildGameObjectByName(root, "target", false), nullptr);
    EXPECT_FALSE(Logged("do not have object"));
    EXPECT_EQ(HlGameObjectExtensions::GetChildGameObjectByName(root, "Nope", true), nullptr);
    EXPECT_TRUE(Logged("Root do not have object Nope"));
}

TEST_F(ExtensionsTest, RecursiveSearchIsDepthFirst) {
    // A's whole subtree is searched before Root's next child, so the deeper Target wins over b.
    EXPECT_EQ(HlGameObjectExtensions::GetChildGameObjectByNameRec(root, "Target", true), grandchild);
    EXPECT_EQ(HlGameObjectExtensions::GetChildGameObjectByNameRec(root, "Missing", false), nullptr);
}

TEST_F(ExtensionsTest, AddedObjectsKeepAWorldIdentityPlacementAndTypeNames) {
    root->transform()->SetPosition({5, 1, 2});
    root->transform()->SetLocalScale({2, 2, 2});
    GameObject* made = HlGameObjectExtensions::AddGameObject(root, "Trash");
    EXPECT_EQ(made->transform()->parent(), root->transform());
    // The new object sits at the world origin with world scale 1 despite its moved and scaled
    // parent. Under a parent at (5, 1, 2) with scale 2 that takes a local position of (-2.5, -0.5,
    // -1) and a local scale of 0.5.
    EXPECT_EQ(made->transform()->position(), Vector3::zero());
    EXPECT_NEAR(made->transform()->lossyScale().x, 1, 1e-6);
    Text* text = HlGameObjectExtensions::AddGameObject<Text>(root, "");
    EXPECT_EQ(text->name(), "Text");
    EXPECT_EQ(HlGameObjectExtensions::AddGameObject<Text>(root, "Label")->name(), "Label");
}
