/*
 * Places source objects, runs engine frames and checks where position and look-at constraints
 * leave the constrained object. The installed animation system keeps the enabled constraints and
 * applies them after the animators, so nothing moves until a frame runs. Position results are
 * weighted sums of the sources, and weight that the sources do not take falls to the object's own
 * position. That own position is remembered apart from the constrained result, and several tests
 * depend on the difference.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LookAtConstraint.h"
#include "platform/animation/PositionConstraint.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "tests/platform/animation/AnimationTestSupport.h"

using namespace platform;
using namespace animtest;

namespace {

class ConstraintTest : public ::testing::Test {
protected:
    // `at` is a world position even when a parent is given, because it is set after the object has
    // been attached.
    Transform* Point(const char* name, Vector3 at, Transform* parent = nullptr) {
        Transform* t = GameObject::Create(name, parent)->transform();
        t->SetPosition(at);
        return t;
    }
    Engine engine;
    AnimationSystem& system = InstallAnimation(engine);
};

// ---- position -----------------------------------------------------------------------------------------

TEST_F(ConstraintTest, PositionIsTheWeightedSourceAveragePlusOffset) {
    Transform* a = Point("A", {0, 0, 0});
    Transform* b = Point("B", {4, 0, 0});
    Transform* camera = Point("Camera", {0, 0, -10});
    auto* c = camera->gameObject()->AddComponent<PositionConstraint>();
    // The weights add up to 1, so x is 0.25 * 0 + 0.75 * 4 = 3, the offset gives y = 1, and
    // nothing remains of the camera's own z of -10.
    c->translationOffset = {0, 1, 0};
    c->AddSource({a, 0.25f});
    c->AddSource({b, 0.75f});
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(camera->position(), {3, 1, 0}));

    // A rig cross-fades between its two sources by their weights.
    struct Step {
        float wa, wb;
        Vector3 expected;
    };
    for (const Step& s : {Step{1, 0, {0, 1, 0}}, Step{0.5f, 0.5f, {2, 1, 0}}, Step{0, 1, {4, 1, 0}}}) {
        // These are copies, so the new weights count only once SetSource has written them back.
        ConstraintSource sa = c->GetSource(0), sb = c->GetSource(1);
        sa.weight = s.wa;
        sb.weight = s.wb;
        c->SetSource(0, sa);
        c->SetSource(1, sb);
        engine.Frame(0.02f);
        EXPECT_TRUE(SamePosition(camera->position(), s.expected)) << s.wa << " / " << s.wb;
    }
    // The last step left the whole weight on B, so the camera should land on B plus the offset.
    b->SetPosition({4, 0, 8});  // follows a moving source on the next frame
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(camera->position(), {4, 1, 8}));
}

TEST_F(ConstraintTest, PartialWeightBlendsWithTheOwnPositionWithoutCreeping) {
    Transform* target = Point("Target", {10, 0, 0});
    Transform* follower = Point("Follower", {0, 0, 0});
    auto* c = follower->gameObject()->AddComponent<PositionConstraint>();
    c->AddSource({target, 1});
    c->weight = 0.5f;
    // If each frame blended from the last result, the follower would creep from 5 to 7.5 and on
    // towards 10. Blending from its own position keeps it at 5 however many frames run.
    for (int i = 0; i < 10; ++i) engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {5, 0, 0}));

    follower->SetPosition({0, 0, 6});  // game code moves it: that is its own position now
    // Half way between the new own position (0, 0, 6) and the target (10, 0, 0) is (5, 0, 3).
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {5, 0, 3}));

    // Source weights adding up to less than 1 leave the rest to the own position too.
    c->weight = 1;
    // A quarter of the target gives x = 2.5, and the other three quarters of the own position give
    // z = 0.75 * 6 = 4.5.
    c->SetSource(0, {target, 0.25f});
    for (int i = 0; i < 5; ++i) engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {2.5f, 0, 4.5f}));

    // Switching the constraint off keeps the last result, whereas running it without a source, as
    // below, restores the own position.
    c->constraintActive = false;  // stays where it was left
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {2.5f, 0, 4.5f}));
    c->constraintActive = true;
    c->RemoveSource(0);  // no source: back to its own position
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {0, 0, 6}));
}

TEST_F(ConstraintTest, OwnPositionFollowsTheParent) {
    Transform* rig = Point("Rig", {0, 0, 0});
    Transform* target = Point("Target", {10, 0, 0});
    Transform* follower = Point("Follower", {0, 2, 0}, rig);
    auto* c = follower->gameObject()->AddComponent<PositionConstraint>();
    c->AddSource({target, 1});
    c->weight = 0.5f;
    engine.Frame(0.02f);
    // This carries the follower's own position along to (0, 2, 4), so half way to the target is
    // (5, 1, 2). A move caused by the parent must not be taken for game code placing the follower.
    rig->SetPosition({0, 0, 4});
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {5, 1, 2}));
}

TEST_F(ConstraintTest, UnlockedConstraintKeepsItsOffsetMatchingTheObject) {
    Transform* target = Point("Target", {1, 0, 0});
    Transform* follower = Point("Follower", {1, 3, 0});
    auto* c = follower->gameObject()->AddComponent<PositionConstraint>();
    c->AddSource({target, 1});
    // While unlocked, the constraint derives its offset from where the object stands: (1, 3, 0) -
    // (1, 0, 0) = (0, 3, 0). Once locked, it adds that offset to the target again.
    c->locked = false;
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {1, 3, 0}));
    EXPECT_TRUE(SamePosition(c->translationOffset, {0, 3, 0}));
    c->locked = true;
    target->SetPosition({2, 0, 0});
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {2, 3, 0}));
}

TEST_F(ConstraintTest, SourceIndexOutsideTheListIsRefused) {
    Transform* follower = Point("Follower", {0, 0, 0});
    auto* c = follower->gameObject()->AddComponent<PositionConstraint>();
    // AddSource returns the index of the new entry. The follower can stand in as its own source
    // here because no frame is run.
    EXPECT_EQ(c->AddSource({follower, 1}), 0);
    EXPECT_EQ(c->sourceCount(), 1);
    // The exception is caught by hand so that its text can be compared; it names the object, the
    // call, the index and the number of sources.
    try {
        c->GetSource(1);
        ADD_FAILURE() << "accepted";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "PositionConstraint on Follower: GetSource: source index 1 is out of range (1 sources)");
    }
    EXPECT_THROW(c->SetSource(-1, {}), std::out_of_range);
    EXPECT_THROW(c->RemoveSource(3), std::out_of_range);
}

TEST_F(ConstraintTest, DisabledOrDestroyedConstraintsLeaveTheSystem) {
    Transform* target = Point("Target", {1, 0, 0});
    Transform* follower = Point("Follower", {0, 0, 0});
    auto* c = follower->gameObject()->AddComponent<PositionConstraint>();
    c->AddSource({target, 1});
    EXPECT_EQ(system.constraintCount(), 1u);
    c->SetEnabled(false);
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {0, 0, 0}));
    c->SetEnabled(true);
    // The constraint is enabled and its list still has an entry for the target. That entry must
    // stop pulling, which leaves the follower at its own position.
    engine.scene().Destroy(target->gameObject());  // a destroyed source no longer counts
    engine.Frame(0.02f);
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(follower->position(), {0, 0, 0}));
    engine.scene().Destroy(follower->gameObject());
    engine.Frame(0.02f);
    EXPECT_EQ(system.constraintCount(), 0u);
}

// ---- look-at ------------------------------------------------------------------------------------------

TEST_F(ConstraintTest, LookAtTurnsToTheWeightedSourcePosition) {
    Transform* a = Point("A", {10, 0, 0});
    Transform* b = Point("B", {0, 0, 10});
    Transform* head = Point("Head", {0, 0, 0});
    auto* c = head->gameObject()->AddComponent<LookAtConstraint>();
    c->AddSource({a, 1});
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(head->forward(), {1, 0, 0}));
    EXPECT_TRUE(SamePosition(head->up(), {0, 1, 0}));

    c->AddSource({b, 1});
    engine.Frame(0.02f);
    // Both sources weigh the same, so the aim is the diagonal between +x and +z, and each part of
    // the unit vector is sqrt(0.5).
    float h = std::sqrt(0.5f);
    EXPECT_TRUE(SamePosition(head->forward(), {h, 0, h}));

    // The full turn is 45 degrees of yaw from the head's own rotation, so half the weight gives
    // 22.5.
    c->weight = 0.5f;  // half way from its own rotation (forward +z)
    engine.Frame(0.02f);
    EXPECT_TRUE(SameRotation(head->rotation(), Quaternion::Euler(0, 22.5f, 0)));
}

TEST_F(ConstraintTest, LookAtUpComesFromRollOrTheUpObject) {
    Transform* target = Point("Target", {10, 0, 0});
    Transform* upObject = Point("Up", {0, 0, -10});
    Transform* head = Point("Head", {0, 0, 0});
    auto* c = head->gameObject()->AddComponent<LookAtConstraint>();
    c->AddSource({target, 1});
    // Roll turns the head about its line of sight, so the forward direction must not change.
    c->roll = 90;
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(head->forward(), {1, 0, 0}));
    EXPECT_TRUE(SameRotation(head->rotation(), Quaternion::Euler(0, 90, 90)));

    c->useUpObject = true;  // roll no longer applies
    // The up object lies along -z from the head, at a right angle to the line of sight, so the
    // head's up can match that direction exactly.
    c->worldUpObject = upObject;
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(head->forward(), {1, 0, 0}));
    EXPECT_TRUE(SamePosition(head->up(), {0, 0, -1}));
}

// ---- with the animators -------------------------------------------------------------------------------

TEST_F(ConstraintTest, ConstraintsFollowThisFramesPose) {
    GameObject* model = GameObject::Create("Model");
    Transform* arm = GameObject::Create("Arm", model->transform())->transform();
    // One unit in front of the arm, so the hand moves on a unit circle; at 45 degrees both x and z
    // are sqrt(0.5).
    Transform* hand = Point("Hand", {0, 0, 1}, arm);
    // Enabled before the animator: constraints still run after every animator.
    Transform* held = Point("Held", {0, 0, 0});
    held->gameObject()->AddComponent<PositionConstraint>()->AddSource({hand, 1});

    AnimationClip swing;
    swing.length = 1;
    swing.isLooping = true;
    swing.rotationCurves = {Curve("Arm", {{0, {0, 0, 0}}, {1, {0, 90, 0}}})};
    auto* animator = model->AddComponent<Animator>();
    animator->states = {{.name = "Swing", .motion = &swing}};
    for (int i = 0; i < 25; ++i) engine.Frame(0.02f);  // the arm turned 45 degrees
    // A constraint applied before the animator would trail the hand by one frame, 1.8 degrees of
    // the swing, which is far outside the tolerance.
    EXPECT_TRUE(SamePosition(held->position(), hand->position()));
    EXPECT_TRUE(SamePosition(held->position(), {std::sqrt(0.5f), 0, std::sqrt(0.5f)}));
}

TEST_F(ConstraintTest, InstancedRigFollowsItsOwnCopyOfTheSource) {
    GameObject* rig = GameObject::Create("Rig");
    Transform* anchor = Point("Anchor", {0, 0, 5}, rig->transform());
    Transform* camera = Point("Camera", {0, 0, 0}, rig->transform());
    camera->gameObject()->AddComponent<PositionConstraint>()->AddSource({anchor, 1});
    // The source lies inside the rig, so the copied constraint has to refer to the copied Anchor.
    // If it still held the original, the copied camera would go to (0, 0, 5).
    GameObject* copy = Instantiate(*rig);
    copy->transform()->Find("Anchor")->SetPosition({7, 0, 0});
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(copy->transform()->Find("Camera")->position(), {7, 0, 0}));
    EXPECT_TRUE(SamePosition(camera->position(), {0, 0, 5}));
    EXPECT_EQ(system.constraintCount(), 2u);
}

}  // namespace
