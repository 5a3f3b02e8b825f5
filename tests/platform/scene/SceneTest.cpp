/*
 * Drives a small scene through an engine and checks what its objects do: the order of lifecycle
 * calls, deferred and immediate destruction, reparenting, lookups, instancing from templates and
 * the per-frame lists of behaviours. Several tests rest on one behaviour that writes a line per
 * lifecycle call into a journal, which the fixture points at its own log for the length of a test.
 * Such a test creates objects, clears the log where earlier lines would get in the way, runs a
 * frame and compares the lines. The bulk tests switch the journal off while they make their
 * objects.
 */
#include <gtest/gtest.h>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/time/Time.h"

using namespace platform;

namespace {

// A global, so that behaviours can reach the running test's log; null turns recording off.
std::vector<std::string>* journal = nullptr;

// Records every lifecycle call with its object's name.
class Probe : public Behaviour {
    PLATFORM_REFLECT(Probe, Behaviour)
public:
    Ref<GameObject> other;
    Ref<Probe> peer;
    int value = 0;
    bool peerReadyAtAwake = false;
    void Awake() override {
        Note("Awake");
        // True with no peer, or when the peer's object lies below this one. In a copy that shows
        // the peer already points into the copy, since the template's child is not below the
        // copy's transform.
        peerReadyAtAwake = !peer || peer->gameObject()->transform()->IsChildOf(transform());
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override { Note("Start"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }
    void Ping() { Note("Ping"); }

private:
    void Note(const char* what) {
        if (journal) journal->push_back(name() + "." + what);
    }
};
PLATFORM_DEFINE_TYPE(Probe)
void Probe::Reflect(TypeBuilder<Probe>& t) {
    t.Field("other", &Probe::other).Field("peer", &Probe::peer).Field("value", &Probe::value).Method("Ping", &Probe::Ping);
}

class SceneTest : public ::testing::Test {
protected:
    void SetUp() override { journal = &log; }
    // Runs before the members are destroyed, so calls made while the engine goes down are not
    // recorded.
    void TearDown() override { journal = nullptr; }
    std::vector<std::string> log;
    Engine engine;
};

}  // namespace

TEST_F(SceneTest, LifecycleRunsInOrderAcrossAFrame) {
    GameObject* a = GameObject::Create("A");
    a->AddComponent<Probe>();
    EXPECT_EQ(log, (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    log.clear();
    // Start waits for the first frame, and a frame of 0.02 s holds one fixed step, hence one
    // FixedUpdate.
    engine.Frame(0.02f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
    log.clear();
    // Switching the object off and on runs OnEnable again but neither Awake nor Start.
    a->SetActive(false);
    a->SetActive(true);
    engine.scene().DestroyImmediate(a);
    EXPECT_EQ(log, (std::vector<std::string>{"A.OnDisable", "A.OnEnable", "A.OnDisable", "A.OnDestroy"}));
}

TEST_F(SceneTest, InactiveObjectWakesOnlyWhenActivatedAndDisabledBehaviourSkipsEnable) {
    GameObject* parent = GameObject::Create("P");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("C", parent->transform());
    auto* p = child->AddComponent<Probe>();
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(child->activeInHierarchy());
    // Disabled before its first activation, so activating the parent gives Awake without OnEnable.
    p->SetEnabled(false);
    parent->SetActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"C.Awake"}));
    p->SetEnabled(true);
    EXPECT_EQ(log.back(), "C.OnEnable");
}

TEST_F(SceneTest, DestroyIsDeferredToEndOfFrameAndRefsThenReadEmpty) {
    GameObject* a = GameObject::Create("A");
    GameObject* child = GameObject::Create("Child", a->transform());
    Ref<GameObject> ra(a), rc(child);
    Ref<Probe> rp(child->AddComponent<Probe>());
    // Takes the child and its Probe along, though only the parent is named.
    engine.scene().Destroy(a);
    EXPECT_TRUE(ra && rc && rp);  // still there until the frame ends
    engine.Frame(0.02f);
    EXPECT_FALSE(ra);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rp);
    EXPECT_TRUE(engine.scene().GetRootGameObjects().empty());
}

TEST_F(SceneTest, HandlerDestroyingOthersDuringDestructionIsSafe) {
    struct Killer : Probe {
        Ref<GameObject> victim;
        // Replaces Probe's handler, so nothing is noted. The victim B is a child of A, whose
        // destruction is already under way; the nested call must leave neither object behind, and
        // the count must end at 0.
        void OnDestroy() override { if (victim) Engine::ActiveScene().DestroyImmediate(victim.get()); }
    };
    GameObject* a = GameObject::Create("A");
    GameObject* b = GameObject::Create("B", a->transform());
    auto* k = a->AddComponent<Killer>();
    k->victim = b;
    Ref<GameObject> rb(b);
    engine.scene().DestroyImmediate(a);
    EXPECT_FALSE(rb);
    EXPECT_EQ(engine.scene().objectCount(), 0u);
}

TEST_F(SceneTest, ReparentingKeepsWorldPlacementUnlessAskedNotTo) {
    GameObject* parent = GameObject::Create("P");
    parent->transform()->SetPosition({10, 0, 0});
    parent->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* obj = GameObject::Create("O");
    obj->transform()->SetPosition({10, 0, 4});
    // Keeps the world placement by default. To still show a world scale of 1 under a parent scaled
    // by 2, the local scale has to become 0.5.
    obj->transform()->SetParent(parent->transform());
    Vector3 w = obj->transform()->position();
    EXPECT_NEAR(w.x, 10, 1e-4);
    EXPECT_NEAR(w.z, 4, 1e-4);
    EXPECT_NEAR(obj->transform()->lossyScale().x, 1, 1e-5);
    // In the parent's frame, world +z (4 units) is the parent's -x, halved by its scale.
    EXPECT_NEAR(obj->transform()->localPosition().x, -2, 1e-4);
    // With false the local values stay as they are and are now read in world space, so local x =
    // -2 becomes world x = -2. The object joins the roots at the end.
    obj->transform()->SetParent(nullptr, false);
    EXPECT_NEAR(obj->transform()->position().x, -2, 1e-4);
    EXPECT_EQ(engine.scene().GetRootGameObjects().back(), obj);
}

TEST_F(SceneTest, ChildrenAreFoundByIndexNameAndPath) {
    GameObject* root = GameObject::Create("Root");
    GameObject* a = GameObject::Create("A", root->transform());
    GameObject* b = GameObject::Create("B", a->transform());
    EXPECT_EQ(root->transform()->GetChild(0), a->transform());
    EXPECT_EQ(root->transform()->GetChild(1), nullptr);
    EXPECT_EQ(root->transform()->Find("A/B"), b->transform());
    // A path starts at a direct child; B is a grandchild, so its bare name finds nothing.
    EXPECT_EQ(root->transform()->Find("B"), nullptr);
    EXPECT_EQ(b->transform()->GetPath(), "Root/A/B");
}

TEST_F(SceneTest, ComponentLookupHonoursInactiveFlagAndOrder) {
    GameObject* root = GameObject::Create("Root");
    GameObject* hidden = GameObject::Create("Hidden", root->transform());
    hidden->SetActive(false);
    auto* inHidden = hidden->AddComponent<Probe>();
    GameObject* shown = GameObject::Create("Shown", root->transform());
    auto* inShown = shown->AddComponent<Probe>();
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), inShown);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(true), inHidden);
    EXPECT_EQ(hidden->GetComponentInParent<Probe>(true), inHidden);
    EXPECT_EQ(GameObject::Create("Leaf", shown->transform())->GetComponentInParent<Probe>(), inShown);
}

TEST_F(SceneTest, InstancingCopiesHierarchyAndRemapsInnerReferences) {
    Scene& templates = engine.templates();
    GameObject* tpl = templates.CreateGameObject("Tpl");
    GameObject* tplChild = templates.CreateGameObject("Part", tpl->transform());
    GameObject* outside = GameObject::Create("Outside");
    auto* rootProbe = tpl->AddComponent<Probe>();
    auto* childProbe = tplChild->AddComponent<Probe>();
    // Two references into the template, which must point at the copy's own parts afterwards, and
    // below them one to an object outside it, which must stay.
    rootProbe->other = tplChild;
    rootProbe->peer = childProbe;
    rootProbe->value = 7;
    childProbe->other = outside;
    EXPECT_TRUE(log.empty());  // templates never wake

    GameObject* copy = Instantiate(*tpl, outside->transform(), Vector3{1, 2, 3}, Quaternion::identity());
    // The parent finishes Awake and OnEnable before the child begins, and the copy keeps the
    // template's name.
    EXPECT_EQ(log, (std::vector<std::string>{"Tpl.Awake", "Tpl.OnEnable", "Part.Awake", "Part.OnEnable"}));
    auto* p = copy->GetComponent<Probe>();
    GameObject* part = copy->transform()->GetChild(0)->gameObject();
    EXPECT_EQ(p->other.get(), part);
    EXPECT_EQ(p->peer.get(), part->GetComponent<Probe>());
    EXPECT_EQ(p->value, 7);
    EXPECT_TRUE(p->peerReadyAtAwake);  // woke only once the whole copy existed and was remapped
    EXPECT_EQ(part->GetComponent<Probe>()->other.get(), outside);
    EXPECT_EQ(copy->transform()->parent(), outside->transform());
    EXPECT_EQ(copy->transform()->position(), (Vector3{1, 2, 3}));
    EXPECT_NE(copy->GetInstanceID(), tpl->GetInstanceID());
}

namespace {
class OnlyLate : public Behaviour {
    PLATFORM_REFLECT(OnlyLate, Behaviour)
public:
    int late = 0;
    void LateUpdate() override { ++late; }
};
PLATFORM_DEFINE_TYPE(OnlyLate)
void OnlyLate::Reflect(TypeBuilder<OnlyLate>&) {}
// Overrides nothing itself, to show that the callback mask takes in what a parent class overrides.
class LateChild : public OnlyLate {
    PLATFORM_REFLECT(LateChild, OnlyLate)
};
PLATFORM_DEFINE_TYPE(LateChild)
void LateChild::Reflect(TypeBuilder<LateChild>&) {}
}  // namespace

TEST_F(SceneTest, FrameLoopKnowsWhichCallbacksAClassOverrides) {
    EXPECT_EQ(Behaviour::StaticType().frameCallbacks, 0u);
    EXPECT_EQ(OnlyLate::StaticType().frameCallbacks, kLateUpdateCallback);
    EXPECT_EQ(LateChild::StaticType().frameCallbacks, kLateUpdateCallback);  // inherited override
    // Probe also overrides Awake, Start and others, but the mask holds just the three per-frame
    // callbacks.
    EXPECT_EQ(Probe::StaticType().frameCallbacks, kFixedUpdateCallback | kUpdateCallback | kLateUpdateCallback);
    auto* child = GameObject::Create("C")->AddComponent<LateChild>();
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_EQ(child->late, 2);
}

// Bullets and effects come and go many times between two frames: the bookkeeping of behaviours that
// wait for Start must shrink as they are destroyed (each destroy constant time), and the ones that
// survive still start once, in the order they were made.
TEST_F(SceneTest, ObjectsMadeAndDestroyedBetweenFramesLeaveNoBacklog) {
    journal = nullptr;  // thousands of lifecycle lines say nothing here
    Scene& scene = engine.scene();
    std::vector<Ref<Probe>> kept;
    for (int i = 0; i < 20000; ++i) {
        GameObject* go = GameObject::Create("Shot" + std::to_string(i));
        auto* p = go->AddComponent<Probe>();
        go->AddComponent<Probe>();
        // Every thousandth object survives, 20 in all, each with two Probes waiting for Start.
        if (i % 1000 == 0) {
            kept.emplace_back(p);
            continue;
        }
        scene.DestroyImmediate(go);
        // Each kept object has two waiting behaviours; the bound allows twice that plus 40 slots.
        // At the end it is 120, against 40,000 behaviours made.
        ASSERT_LE(scene.pendingStartSlots(), 2 * 2 * kept.size() + 40) << "after " << i;
    }
    EXPECT_LE(scene.behaviours().size(), 4 * kept.size() + 40);
    journal = &log;
    engine.Frame(0.02f);
    std::vector<std::string> starts;
    for (const std::string& line : log)
        if (line.ends_with(".Start")) starts.push_back(line);
    ASSERT_EQ(starts.size(), 2 * kept.size());
    for (size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(starts[2 * k], "Shot" + std::to_string(1000 * k) + ".Start");
    EXPECT_EQ(scene.pendingStartSlots(), 0u);
}

// A list by class (the interface's widgets among a horde's behaviours) holds exactly what a walk of
// every behaviour would find, in the same order, through registrations, subclasses, destruction of
// objects made before and after the list, and reactivation (which does not move a behaviour).
TEST_F(SceneTest, BehavioursByClassFollowTheSceneInItsOrder) {
    journal = nullptr;
    Scene& scene = engine.scene();
    auto walk = [&] {
        std::vector<Behaviour*> found;
        for (Behaviour* b : scene.behaviours())
            if (dynamic_cast<OnlyLate*>(b)) found.push_back(b);
        return found;
    };
    GameObject* early = GameObject::Create("Early");
    early->AddComponent<Probe>();
    early->AddComponent<OnlyLate>();
    GameObject* sub = GameObject::Create("Sub");
    sub->AddComponent<LateChild>();
    // Held by reference through the rest of the test: the scene must update this same list rather
    // than hand out a new one.
    const std::vector<Behaviour*>& list = scene.BehavioursOf({&OnlyLate::StaticType()});
    EXPECT_EQ(list, walk());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(&scene.BehavioursOf({&OnlyLate::StaticType()}), &list);  // the same list again
    EXPECT_NE(&scene.BehavioursOf({&Probe::StaticType()}), &list);

    std::vector<GameObject*> made;
    for (int i = 0; i < 40; ++i) {
        GameObject* go = GameObject::Create("Late" + std::to_string(i));
        go->AddComponent<Probe>();
        i % 2 ? (void)go->AddComponent<OnlyLate>() : (void)go->AddComponent<LateChild>();
        made.push_back(go);
    }
    // Removes 0, 3, ..., 39, which is 14 objects. Number 1 is not among them and can be switched
    // off and on below.
    for (int i = 0; i < 40; i += 3) scene.DestroyImmediate(made[size_t(i)]);
    scene.DestroyImmediate(early);
    made[1]->SetActive(false);
    made[1]->SetActive(true);
    engine.Frame(0.02f);
    EXPECT_EQ(list, walk());
    // Sub's one, plus one from each of the 40 later objects, less the 14 destroyed: 27. Early's is
    // gone as well.
    EXPECT_EQ(list.size(), 1u + 40u - 14u);
}
