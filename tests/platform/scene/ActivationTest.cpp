// Waking a hierarchy while one of its behaviours destroys objects of that hierarchy.
#include <gtest/gtest.h>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/scene/Scene.h"

using namespace platform;

namespace {

int awakeCount = 0;

// Counts wakes; an object's behaviour woken after the object is gone would be a use of freed memory.
class Sleeper : public Behaviour {
    PLATFORM_REFLECT(Sleeper, Behaviour)
public:
    void Awake() override { ++awakeCount; }
};
PLATFORM_DEFINE_TYPE(Sleeper)
void Sleeper::Reflect(TypeBuilder<Sleeper>&) {}

// Removes an object at once while waking, as a duplicate singleton removes itself.
class Remover : public Behaviour {
    PLATFORM_REFLECT(Remover, Behaviour)
public:
    Ref<GameObject> target;  // the object to remove; its own object when empty
    void Awake() override { gameObject()->scene()->DestroyImmediate(target ? target.get() : gameObject()); }
};
PLATFORM_DEFINE_TYPE(Remover)
void Remover::Reflect(TypeBuilder<Remover>& t) { t.Field("target", &Remover::target); }

class ActivationTest : public ::testing::Test {
protected:
    void SetUp() override { awakeCount = 0; }
    // A root holding `withRemover`'s behaviour, and three levels of children with sleepers.
    GameObject* Tree(Scene& scene, const char* name) {
        GameObject* root = scene.CreateGameObject(name);
        Transform* parent = root->transform();
        for (int depth = 0; depth < 3; ++depth) {
            for (int k = 0; k < 2; ++k) scene.CreateGameObject("Leaf", parent)->AddComponent<Sleeper>();
            GameObject* child = scene.CreateGameObject("Level" + std::to_string(depth), parent);
            child->AddComponent<Sleeper>();
            parent = child->transform();
        }
        return root;
    }
    Engine engine;
};

}  // namespace

TEST_F(ActivationTest, AnObjectThatRemovesItselfWhileWakingTakesItsChildrenWithItUnwoken) {
    Scene& scene = engine.scene();
    GameObject* root = Tree(scene, "Second");
    root->SetActive(false);
    awakeCount = 0;
    root->AddComponent<Remover>();
    Ref<GameObject> alive(root);
    root->SetActive(true);
    EXPECT_FALSE(alive);
    EXPECT_EQ(awakeCount, 0);
    EXPECT_EQ(scene.objectCount(), 0u);
}

TEST_F(ActivationTest, ACopyThatRemovesItselfWhileWakingLeavesNothingBehind) {
    Scene& templates = engine.templates();
    GameObject* tpl = Tree(templates, "Manager");
    tpl->AddComponent<Remover>();
    GameObject* copy = Instantiate(*tpl, nullptr);
    EXPECT_EQ(copy, nullptr) << "a copy that is gone reads as nothing";
    EXPECT_EQ(awakeCount, 0);
    EXPECT_EQ(engine.scene().objectCount(), 0u);
}

TEST_F(ActivationTest, ARootThatRemovesALaterRootWhileASceneWakesSkipsIt) {
    Scene& templates = engine.templates();
    GameObject* first = templates.CreateGameObject("First");
    GameObject* second = Tree(templates, "Second");
    first->AddComponent<Remover>()->target = second;
    std::vector<GameObject*> live = engine.scene().InstantiateAll({first, second});
    ASSERT_EQ(live.size(), 1u) << "only the roots still there are returned";
    EXPECT_EQ(live[0]->name, "First");
    EXPECT_EQ(awakeCount, 0);
    EXPECT_EQ(engine.scene().GetRootGameObjects().size(), 1u);
}
