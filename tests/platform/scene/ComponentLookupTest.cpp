/*
 * Checks how component lookups by class walk a small object tree, and how an engine finds its
 * systems by class. The fixture builds the tree afresh for a test, and its helper runs the list
 * lookup and the single lookup for the same class, so the two must agree before the result is
 * compared. Results are compared as untyped addresses, which makes the class a pointer is cast to
 * part of the expected value. The second test mixes lookups that fail with additions, in an order
 * that would expose a remembered miss.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace platform;

namespace {

// A small class tree: Base <- Derived <- Unlisted (no table of its own), Other beside them, and an
// interface that is no Object at all.
class Base : public Behaviour {
    PLATFORM_REFLECT(Base, Behaviour)
};
PLATFORM_DEFINE_TYPE(Base)
void Base::Reflect(TypeBuilder<Base>&) {}

class Derived : public Base {
    PLATFORM_REFLECT(Derived, Base)
};
PLATFORM_DEFINE_TYPE(Derived)
void Derived::Reflect(TypeBuilder<Derived>&) {}

// A table alone cannot tell this class from Derived, yet a lookup for Unlisted must return just
// the one component on Shown and not the Derived ones on Root and Leaf.
class Unlisted : public Derived {};

class Other : public Behaviour {
    PLATFORM_REFLECT(Other, Behaviour)
};
PLATFORM_DEFINE_TYPE(Other)
void Other::Reflect(TypeBuilder<Other>&) {}

class Hittable {
public:
    virtual ~Hittable() = default;
};
class Target : public Behaviour, public Hittable {
    PLATFORM_REFLECT(Target, Behaviour)
};
PLATFORM_DEFINE_TYPE(Target)
void Target::Reflect(TypeBuilder<Target>&) {}

// Root [Other, Derived]
//   Hidden (inactive) [Base]
//   Shown [Unlisted, Target]
//     Leaf [Derived]
class ComponentLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = GameObject::Create("Root");
        other = root->AddComponent<Other>();
        rootDerived = root->AddComponent<Derived>();
        hidden = GameObject::Create("Hidden", root->transform());
        // Hidden is placed ahead of Shown, so its Base comes second in the list when inactive
        // objects are included.
        hidden->SetActive(false);
        hiddenBase = hidden->AddComponent<Base>();
        shown = GameObject::Create("Shown", root->transform());
        unlisted = shown->AddComponent<Unlisted>();
        target = shown->AddComponent<Target>();
        leaf = GameObject::Create("Leaf", shown->transform());
        leafDerived = leaf->AddComponent<Derived>();
    }
    // The components of class T below the root, found one by one and all at once.
    template <class T>
    std::vector<const void*> All(bool includeInactive) const {
        std::vector<T*> found;
        root->GetComponentsInChildren<T>(found, includeInactive);
        EXPECT_EQ(root->GetComponentInChildren<T>(includeInactive), found.empty() ? nullptr : found.front());
        // The addresses are those of the T part of each object. With several bases these can
        // differ from the object's own address, so expected values are cast to the same T first.
        return {found.begin(), found.end()};
    }

    Engine engine;
    GameObject *root = nullptr, *hidden = nullptr, *shown = nullptr, *leaf = nullptr;
    Other* other = nullptr;
    Derived *rootDerived = nullptr, *leafDerived = nullptr;
    Base* hiddenBase = nullptr;
    Unlisted* unlisted = nullptr;
    Target* target = nullptr;
};

using Found = std::vector<const void*>;

}  // namespace

// Each lookup finds the class and every class below it, in hierarchy order (an object's components in
// order, then its children depth first), inactive objects only when asked.
TEST_F(ComponentLookupTest, FindsTheClassAndItsSubclassesInHierarchyOrder) {
    Hittable* hittable = target;
    struct Case {
        const char* what;
        Found found, expected;
    };
    // Base gives three results among active objects (on Root, Shown and Leaf) and four with
    // Hidden's, which falls between Root's and Shown's.
    const Case cases[] = {
        {"exact class", All<Other>(false), {other}},
        {"base class, active only", All<Base>(false), {static_cast<Base*>(rootDerived), static_cast<Base*>(unlisted), static_cast<Base*>(leafDerived)}},
        {"base class, inactive too", All<Base>(true),
         {static_cast<Base*>(rootDerived), hiddenBase, static_cast<Base*>(unlisted), static_cast<Base*>(leafDerived)}},
        {"derived class", All<Derived>(false), {rootDerived, static_cast<Derived*>(unlisted), leafDerived}},
        {"class without a table of its own", All<Unlisted>(true), {unlisted}},
        {"interface", All<Hittable>(true), {hittable}},
        {"engine base", All<Behaviour>(false),
         {static_cast<Behaviour*>(other), static_cast<Behaviour*>(rootDerived), static_cast<Behaviour*>(unlisted),
          static_cast<Behaviour*>(target), static_cast<Behaviour*>(leafDerived)}},
        {"transforms", All<Transform>(false), {root->transform(), shown->transform(), leaf->transform()}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;

    EXPECT_EQ(root->GetComponent<Base>(), rootDerived);
    EXPECT_EQ(shown->GetComponent<Hittable>(), hittable);
    EXPECT_EQ(shown->GetComponent<Other>(), nullptr);
    // Leaf's own Derived does not count as an Unlisted, so the search goes on to Shown; for Other
    // it climbs one level further, to Root.
    EXPECT_EQ(leaf->GetComponentInParent<Unlisted>(), unlisted);
    EXPECT_EQ(leaf->GetComponentInParent<Other>(), other);
    EXPECT_EQ(hidden->GetComponentInParent<Base>(), rootDerived) << "an inactive object is passed over";
    EXPECT_EQ(hidden->GetComponentInParent<Base>(true), hiddenBase);
    EXPECT_EQ(leafDerived->GetComponentsInChildren<Base>().size(), 1u);
    EXPECT_EQ(root->GetComponent(Base::StaticType()), rootDerived);
    EXPECT_EQ(root->GetComponent(Target::StaticType()), nullptr);
}

namespace {
class FirstSystem : public EngineSystem {};
class SecondSystem : public EngineSystem {};
}  // namespace

// The engine remembers which system answers for a class, and forgets when one is added.
TEST(EngineSystems, ALookupSeesSystemsAddedAfterIt) {
    Engine engine;
    // This miss must not be kept as the answer: the same lookup has to succeed right after the
    // addition.
    EXPECT_EQ(engine.GetSystem<FirstSystem>(), nullptr);
    auto* first = engine.AddSystem(std::make_unique<FirstSystem>());
    EXPECT_EQ(engine.GetSystem<FirstSystem>(), first);
    EXPECT_EQ(engine.GetSystem<SecondSystem>(), nullptr);
    auto* second = engine.AddSystem(std::make_unique<SecondSystem>());
    EXPECT_EQ(engine.GetSystem<SecondSystem>(), second);
    // Both systems match the common base class, and the one added first answers.
    EXPECT_EQ(engine.GetSystem<EngineSystem>(), first);
    EXPECT_EQ(engine.GetSystem<FirstSystem>(), first);
}
