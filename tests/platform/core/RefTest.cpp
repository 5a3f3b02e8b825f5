// The dereference checks are built into this file whatever the build type, so that the death tests
// run in every build; Probe is this file's own type, so no other file instantiates its Ref.
#define PLATFORM_REF_CHECKS 1
#include <gtest/gtest.h>

#include <type_traits>

#include "platform/core/Object.h"

using namespace platform;

namespace {

struct Probe : Object {
    const TypeInfo& GetType() const override { return Object::StaticType(); }
    int value = 7;
};

// A Ref becomes a raw pointer only when asked.
static_assert(!std::is_convertible_v<Ref<Probe>, Probe*>, "a Ref must not convert to a pointer silently");
static_assert(std::is_constructible_v<Probe*, Ref<Probe>>, "an explicit conversion stays available");
static_assert(std::is_convertible_v<Probe*, Ref<Probe>>, "a pointer still makes a Ref");

TEST(RefTest, CopiesCountAndADestroyedObjectReadsEmpty) {
    auto* p = new Probe;
    Ref<Probe> a(p);
    {
        Ref<Probe> b = a, c = b;
        EXPECT_EQ(p->RefCount(), 3);
        EXPECT_EQ(c->value, 7);
    }
    EXPECT_EQ(p->RefCount(), 1);
    Ref<Probe> moved = std::move(a);
    EXPECT_EQ(p->RefCount(), 1);
    EXPECT_EQ(static_cast<Probe*>(moved), p);
    delete p;
    EXPECT_FALSE(moved);
    EXPECT_TRUE(moved.IsDangling());
    EXPECT_EQ(moved.get(), nullptr);
    Ref<Probe> copyOfDead = moved;  // the cell outlives the object while a Ref holds it
    EXPECT_TRUE(copyOfDead.IsDangling());
}

using RefDeathTest = ::testing::Test;

TEST_F(RefDeathTest, DereferencingADestroyedObjectIsALoggedErrorNamingTheType) {
    auto* p = new Probe;
    Ref<Probe> r(p);
    delete p;
    EXPECT_DEATH((void)r->value, "dereference of a Ref<.*Probe> whose object has been destroyed");
    EXPECT_DEATH((void)(*r).value, "dereference of a Ref<.*Probe> whose object has been destroyed");
    Ref<Probe> never;
    EXPECT_DEATH((void)never->value, "dereference of a Ref<.*Probe> that was never set");
}

}  // namespace
