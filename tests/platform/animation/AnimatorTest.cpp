/*
 * Plays Animators on a small character built in code and checks bones, events and state after
 * whole engine frames. A test fills the graph fields (parameters, states, transitions), then
 * drives the animator with Run, Play and the parameter setters. The graph is read when first used,
 * so fields may be set after AddComponent, but a later change to the state list takes a Rebind.
 * Clips belong to the fixture, scene objects to the engine's scene, and messages collect in logs.
 * The last tests compare a figure out of view with a twin that stays in view.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/time/Time.h"
#include "tests/platform/animation/AnimationTestSupport.h"

using namespace platform;
using namespace animtest;

namespace {

using Mode = AnimatorConditionMode;
using PType = AnimatorControllerParameterType;

// Remembers the spine's rotation as LateUpdate saw it.
class LateReader : public Behaviour {
    PLATFORM_REFLECT(LateReader, Behaviour)
public:
    // Must be set before the first frame, as LateUpdate reads through it without a check.
    Transform* bone = nullptr;
    Quaternion seen;
    void LateUpdate() override { seen = bone->localRotation(); }
};
PLATFORM_DEFINE_TYPE(LateReader)
void LateReader::Reflect(TypeBuilder<LateReader>&) {}

// A character as the game builds one: root, model with the animator, a chain of bones.
class AnimatorTest : public ::testing::Test {
protected:
    // The object names make the curve paths, which start below the model: Hips/Spine/Head. The
    // receiver sits beside the animator because events go to the behaviours of the animator's own
    // object.
    void SetUp() override {
        root = GameObject::Create("Zombie");
        model = GameObject::Create("Model", root->transform());
        hips = GameObject::Create("Hips", model->transform())->transform();
        spine = GameObject::Create("Spine", hips)->transform();
        head = GameObject::Create("Head", spine)->transform();
        receiver = model->AddComponent<EventReceiver>();
        animator = model->AddComponent<Animator>();
    }

    // The clip stays owned by clips; callers get a plain pointer. It remains valid as the vector
    // grows, because the clip itself lives on the heap.
    AnimationClip* MakeClip(float length, bool loop, std::vector<BoneRotationCurve> curves,
                            std::vector<AnimationEvent> events = {}) {
        auto clip = std::make_unique<AnimationClip>();
        clip->length = length;
        clip->isLooping = loop;
        clip->rotationCurves = std::move(curves);
        clip->events = std::move(events);
        clip->Validate("test clip");
        clips.push_back(std::move(clip));
        return clips.back().get();
    }
    // A clip that holds the spine at one yaw.
    AnimationClip* Pose(float spineYaw, float length = 1, bool loop = true, std::vector<AnimationEvent> events = {}) {
        // One key at time 0 is enough, since a curve holds its last key to the end.
        return MakeClip(length, loop, {Curve("Hips/Spine", {{0, {0, spineYaw, 0}}})}, std::move(events));
    }
    // Spine yaw 0 -> 90 over the second; head pitch 0 -> 40 -> 0.
    AnimationClip* Walk() {
        // Values blend between keys, so at 0.25 s the spine is at 22.5 degrees and the head at 20.
        return MakeClip(1, true,
                        {Curve("Hips/Spine", {{0, {0, 0, 0}}, {1, {0, 90, 0}}}),
                         Curve("Hips/Spine/Head", {{0, {0, 0, 0}}, {0.5f, {40, 0, 0}}, {1, {0, 0, 0}}})});
    }
    void Run(int frames, float dt = 0.02f) {
        for (int i = 0; i < frames; ++i) engine.Frame(dt);
    }
    float SpineYaw() const { return spine->localRotation().EulerAngles().y; }

    std::vector<std::unique_ptr<AnimationClip>> clips;  // outlive the engine
    Engine engine;
    AnimationSystem& system = InstallAnimation(engine);
    // In place before SetUp runs, so messages from building the character are caught too.
    LogCapture logs;
    // The scene owns these objects. Once a test destroys them the pointers dangle, so it must not
    // use them again.
    GameObject* root = nullptr;
    GameObject* model = nullptr;
    Transform *hips = nullptr, *spine = nullptr, *head = nullptr;
    EventReceiver* receiver = nullptr;
    Animator* animator = nullptr;
};

// ---- pose -------------------------------------------------------------------------------------------

TEST_F(AnimatorTest, WritesTheKeyedPoseAtTheStateTimeBeforeLateUpdate) {
    animator->states = {{.name = "Walk", .motion = Walk()}};
    auto* late = root->AddComponent<LateReader>();
    late->bone = spine;
    Run(25);  // 0.5 s
    // Half of the way from 0 to 90 is 45; the head is on its middle key.
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(head->localRotation(), Quaternion::Euler(40, 0, 0)));
    EXPECT_TRUE(SameRotation(hips->localRotation(), Quaternion::identity()));  // not animated
    // Zero tolerance: LateUpdate must already see this frame's final pose, not the one before it.
    EXPECT_TRUE(SameRotation(late->seen, spine->localRotation(), 0.0f));
    Run(12);  // 0.74 s
    // 37 frames are 0.74 s: the spine is at 0.74 * 90 = 66.6, the head at 40 * (1 - 0.24 / 0.5) =
    // 20.8.
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 66.6f, 0)));
    EXPECT_TRUE(SameRotation(head->localRotation(), Quaternion::Euler(20.8f, 0, 0)));
    Run(20);  // 1.14 s: looped
    // Wrapped to 0.14 s, which gives 0.14 * 90 = 12.6.
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 12.6f, 0)));
}

TEST_F(AnimatorTest, RootOffsetMovesTheModelFromItsRestPositionAndBack) {
    model->transform()->SetLocalPosition({0, 0.5f, 0});
    AnimationClip* fall = MakeClip(1, false, {});
    fall->rootOffsetCurve = {{0, {0, 0, 0}}, {1, {0, -1, 0}}};
    animator->states = {{.name = "Fall", .motion = fall}, {.name = "Idle", .motion = Pose(0)}};
    Run(25);
    // The offset adds to the rest position: at 0.5 s it is -0.5, which cancels the rest height of
    // 0.5.
    EXPECT_TRUE(SamePosition(model->transform()->localPosition(), {0, 0, 0}));
    Run(50);  // held at the end
    EXPECT_TRUE(SamePosition(model->transform()->localPosition(), {0, -0.5f, 0}));
    animator->Play("Idle");
    Run(1);
    // Idle has no root offset, so the model goes back to the rest height recorded before the fall,
    // not to where the fall left it.
    EXPECT_TRUE(SamePosition(model->transform()->localPosition(), {0, 0.5f, 0}));
}

TEST_F(AnimatorTest, CrossFadeBlendsTheTwoStatesOverTheDuration) {
    animator->parameters = {{.name = "Turn", .type = PType::Trigger}};
    animator->states = {{.name = "Idle", .motion = Pose(0)}, {.name = "Turned", .motion = Pose(90)}};
    // Both poses are constant, so the yaw shows the blend weight alone: 5 frames into the fade,
    // 0.1 of 0.2 s, it is 45 degrees.
    animator->transitions = {{.from = "Idle", .to = "Turned", .conditions = {{Mode::If, "Turn"}}, .duration = 0.2f}};
    Run(1);
    animator->SetTrigger("Turn");
    Run(1);  // taken this frame: the fade starts from the old pose
    EXPECT_TRUE(animator->IsInState("Turned"));
    EXPECT_TRUE(animator->IsInTransition());
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::identity()));
    Run(5);  // half way
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 45, 0)));
    // 11 frames, 0.22 s, since the fade began, so its 0.2 s are over.
    Run(6);
    EXPECT_FALSE(animator->IsInTransition());
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 90, 0)));
}

TEST_F(AnimatorTest, BonesTheStateDoesNotAnimateReturnToTheirRestRotation) {
    // Has to be set before the animator is first used, as that is when it takes the rest pose it
    // later returns to.
    head->SetLocalRotation(Quaternion::Euler(0, 0, 10));  // the model's rest pose
    AnimationClip* nod = MakeClip(1, true, {Curve("Hips/Spine/Head", {{0, {30, 0, 0}}})});
    animator->states = {{.name = "Nod", .motion = nod}, {.name = "Idle", .motion = Pose(0)}};
    Run(1);
    EXPECT_TRUE(SameRotation(head->localRotation(), Quaternion::Euler(30, 0, 0)));
    animator->Play("Idle");
    Run(1);
    // Idle's clip has a curve for the spine alone; without the rest pose the head would stay in
    // the nod.
    EXPECT_TRUE(SameRotation(head->localRotation(), Quaternion::Euler(0, 0, 10)));
}

TEST_F(AnimatorTest, SpeedMultipliesAnimatorStateAndSpeedParameter) {
    animator->parameters = {{.name = "Pace", .type = PType::Float, .defaultFloat = 3}};
    animator->states = {{.name = "Walk", .motion = Walk(), .speed = 0.5f, .speedParameter = "Pace"}};
    animator->speed = 2;
    Run(5);  // 0.1 s * 2 * 0.5 * 3
    EXPECT_NEAR(animator->GetCurrentStateNormalizedTime(), 0.3f, 1e-4);
    // The state info multiplies the state's speed by its parameter, 0.5 * 3, and leaves out the
    // animator's own speed of 2.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().speed, 1.5f, 1e-6);
    // The parameter is read again as the state plays, so 0 freezes it at 0.3.
    animator->SetFloat("Pace", 0);
    Run(5);
    EXPECT_NEAR(animator->GetCurrentStateNormalizedTime(), 0.3f, 1e-4);
}

TEST_F(AnimatorTest, DisabledAnimatorLeavesTheBonesAndRestartsWhenEnabledAgain) {
    animator->states = {{.name = "Idle", .motion = Pose(0)}, {.name = "Walk", .motion = Walk()}};
    animator->Play("Walk", -1, 0.5f);
    Run(1);
    // Disabling takes the animator out of the system, so it stops writing the bones until it is
    // enabled again.
    animator->SetEnabled(false);
    spine->SetLocalRotation(Quaternion::Euler(80, 0, 0));  // a ragdoll took the body
    Run(10);
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(80, 0, 0)));
    EXPECT_EQ(system.animatorCount(), 0u);

    animator->SetEnabled(true);
    EXPECT_TRUE(animator->IsInState("Idle"));  // back at the default state
    Run(1);
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::identity()));

    model->SetActive(false);  // an inactive object is not animated either
    spine->SetLocalRotation(Quaternion::Euler(80, 0, 0));
    Run(2);
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(80, 0, 0)));
}

TEST_F(AnimatorTest, KeepsItsStateOnDisableWhenAsked) {
    animator->states = {{.name = "Idle", .motion = Pose(0)}, {.name = "Walk", .motion = Walk()}};
    animator->keepAnimatorStateOnDisable = true;
    animator->Play("Walk", -1, 0.5f);
    // No frame runs in between, so the time is still where Play put it.
    animator->SetEnabled(false);
    animator->SetEnabled(true);
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_NEAR(animator->GetCurrentStateNormalizedTime(), 0.5f, 1e-6);
}

TEST_F(AnimatorTest, DestroyedBoneIsLookedUpAgain) {
    animator->states = {{.name = "Walk", .motion = Walk()}};
    Run(25);
    // Destroyed at once, so from here a bone pointer kept from the earlier frames is no longer
    // valid.
    engine.scene().DestroyImmediate(head->gameObject());
    Run(1);  // the missing head is no trouble
    Transform* newHead = GameObject::Create("Head", spine)->transform();
    Run(1);
    // 27 frames are 0.54 s, 0.04 s past the head's middle key: 40 * 0.92 = 36.8 degrees. The new
    // bone is found by its path.
    EXPECT_TRUE(SameRotation(newHead->localRotation(), Quaternion::Euler(40 * (1 - 0.04f / 0.5f), 0, 0), 0.1f));
}

TEST_F(AnimatorTest, InstancedCopyStartsFreshAndDrivesItsOwnBones) {
    animator->parameters = {{.name = "Fast", .type = PType::Bool}};
    animator->states = {{.name = "Walk", .motion = Walk()}, {.name = "Run", .motion = Pose(-30)}};
    animator->transitions = {{.from = "Walk", .to = "Run", .conditions = {{Mode::If, "Fast"}}, .duration = 0}};
    Run(10);
    animator->SetBool("Fast", true);
    Run(1);
    ASSERT_TRUE(animator->IsInState("Run"));

    // Copies the graph fields but not the running state: the source is in Run with Fast set, while
    // the copy begins in Walk with Fast at its default.
    GameObject* copy = Instantiate(*root);
    auto* copyAnimator = copy->transform()->Find("Model")->gameObject()->GetComponent<Animator>();
    ASSERT_NE(copyAnimator, nullptr);
    EXPECT_TRUE(copyAnimator->IsInState("Walk"));
    EXPECT_FALSE(copyAnimator->GetBool("Fast"));
    EXPECT_EQ(system.animatorCount(), 2u);
    // The copy is then 0.5 s into its walk, at yaw 45, while the source keeps its Run pose of -30.
    Run(25);
    Transform* copySpine = copy->transform()->Find("Model/Hips/Spine");
    EXPECT_TRUE(SameRotation(copySpine->localRotation(), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, -30, 0)));
}

// Copies of one template play the tables read from it, yet each reads its own fields: a copy or a
// template edited before the copy is first used plays the edited graph, and a copy whose clip changed
// its curves rebinds alone.
TEST_F(AnimatorTest, CopiesPlayTheirOwnGraphFieldsAndBindings) {
    animator->parameters = {{.name = "Fast", .type = PType::Bool}};
    animator->states = {{.name = "Walk", .motion = Pose(10)}, {.name = "Run", .motion = Pose(-30)}};
    animator->transitions = {{.from = "Walk", .to = "Run", .conditions = {{Mode::If, "Fast"}}, .duration = 0}};
    GameObject* plain = Instantiate(*root);
    GameObject* edited = Instantiate(*root);
    auto animatorOf = [](GameObject* go) { return go->transform()->Find("Model")->gameObject()->GetComponent<Animator>(); };
    // Works after Instantiate because the copy has not read its graph yet; it reads its own
    // defaultState on first use.
    animatorOf(edited)->defaultState = "Run";
    // plain copied the states when it was made and keeps speed 1; late is copied after this line
    // and gets 2.
    animator->states[0].speed = 2;  // the template, after its copies were made
    GameObject* late = Instantiate(*root);
    Run(3);
    EXPECT_TRUE(animatorOf(plain)->IsInState("Walk"));
    EXPECT_TRUE(animatorOf(edited)->IsInState("Run"));
    EXPECT_FLOAT_EQ(animatorOf(plain)->GetCurrentAnimatorStateInfo().speed, 1);
    EXPECT_FLOAT_EQ(animatorOf(late)->GetCurrentAnimatorStateInfo().speed, 2);

    // The run pose gains a head curve: the copy now in Run binds it; the others keep theirs.
    const_cast<AnimationClip*>(animator->states[1].motion.get())
        ->rotationCurves.push_back(Curve("Hips/Spine/Head", {{0, {25, 0, 0}}}));
    // plain enters Run after the clip gained its head curve, so it has to bind a bone that Walk
    // did not drive. late stays in Walk, whose clip moves just the spine.
    animatorOf(plain)->SetBool("Fast", true);
    Run(2);
    Transform* plainHead = plain->transform()->Find("Model/Hips/Spine/Head");
    Transform* lateHead = late->transform()->Find("Model/Hips/Spine/Head");
    EXPECT_TRUE(SameRotation(plainHead->localRotation(), Quaternion::Euler(25, 0, 0)));
    EXPECT_TRUE(SameRotation(lateHead->localRotation(), Quaternion::identity()));
    EXPECT_TRUE(animatorOf(late)->IsInState("Walk"));
    EXPECT_FALSE(animatorOf(late)->GetBool("Fast"));
}

// ---- events -----------------------------------------------------------------------------------------

struct LoopCase {
    // Times are in seconds; expected is the event count over frames * frameDelta of game time.
    float length, eventTime, frameDelta;
    int frames, expected;
};

class LoopEventTest : public AnimatorTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(LoopEventTest, FiresOncePerLoopWhateverTheFrameLength) {
    const LoopCase& c = GetParam();
    Time::maximumStepsPerFrame = 0;  // game time of the frames' whole length, which the step bound would cut
    animator->states = {{.name = "Loop", .motion = Pose(0, c.length, true, {{c.eventTime, "FootStep"}})}};
    // The largest number of events fired by one frame. A 0.25 s frame over a 0.1 s clip covers 2.5
    // loops, so up to ceil(2.5) = 3 are allowed.
    int perFrameMax = 0;
    for (int i = 0; i < c.frames; ++i) {
        int before = receiver->count("FootStep");
        engine.Frame(c.frameDelta);
        perFrameMax = std::max(perFrameMax, receiver->count("FootStep") - before);
    }
    EXPECT_EQ(receiver->count("FootStep"), c.expected);
    // Never more than once for each loop the frame covered.
    EXPECT_LE(perFrameMax, static_cast<int>(std::ceil(c.frameDelta / c.length)));
}

// In 1 s the 0.3 s clip starts at 0, 0.3, 0.6 and 0.9, which makes 4 events. The 0.2 s clip ends
// at 0.2, 0.4, 0.6 and 0.8; the end at 1.0 falls on the edge of the last frame and is not counted.
// The long frames cover 2 s and 1 s, 20 loops in both cases.
INSTANTIATE_TEST_SUITE_P(Cases, LoopEventTest,
                         ::testing::Values(LoopCase{0.5f, 0.25f, 0.02f, 100, 4},     // 2 s of small frames
                                           LoopCase{0.3f, 0.0f, 0.02f, 50, 4},       // at the loop start
                                           LoopCase{0.2f, 0.2f, 0.02f, 50, 4},       // at the loop end
                                           LoopCase{0.1f, 0.05f, 0.25f, 8, 20},      // 2.5 loops a frame
                                           LoopCase{0.05f, 0.01f, 1 / 3.0f, 3, 20}));  // 6.7 loops a frame

TEST_F(AnimatorTest, NonLoopingClipFiresEachEventOnceAndHoldsItsLastPose) {
    // Land lies exactly at the clip's end, a point that a non-looping clip must still report, and
    // just once while the pose is held.
    AnimationClip* attack = MakeClip(0.5f, false, {Curve("Hips/Spine", {{0, {0, 0, 0}}, {0.5f, {0, 60, 0}}})},
                                     {{0.4f, "Hit"}, {0.5f, "Land"}});
    animator->states = {{.name = "Attack", .motion = attack}};
    // 2 s, four times the clip length. The normalized time reaches about 4, and the bound of 3.9
    // below leaves room for rounding.
    Run(100);
    EXPECT_EQ(receiver->count("Hit"), 1);
    EXPECT_EQ(receiver->count("Land"), 1);
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 60, 0)));
    EXPECT_GT(animator->GetCurrentStateNormalizedTime(), 3.9f);  // the state keeps time
}

// A method that takes an int receives the event's int parameter; one that takes none ignores it.
TEST_F(AnimatorTest, EventsPassTheirIntParameter) {
    // zero gives no parameter and so passes 0; land carries a 9 that its method does not take.
    AnimationEvent trip{0.2f, "Trip", 4}, zero{0.3f, "Trip"}, land{0.4f, "Land", 9};
    animator->states = {{.name = "Fall", .motion = MakeClip(0.5f, false, {}, {trip, zero, land})}};
    Run(40);
    EXPECT_EQ(receiver->trips, (std::vector<int>{4, 0}));
    EXPECT_EQ(receiver->count("Land"), 1);
}

TEST_F(AnimatorTest, EventsReachEveryBehaviourOfTheAnimatorsObjectOnly) {
    auto* second = model->AddComponent<EventReceiver>();
    second->SetEnabled(false);  // disabled behaviours still receive, as messages do
    auto* onRoot = root->AddComponent<EventReceiver>();
    // EventReceiver has no method named Nobody, so that event finds no receiver in either of the
    // two loops.
    animator->states = {{.name = "Walk", .motion = Pose(0, 1, true, {{0.1f, "FootStep"}, {0.2f, "Nobody"}})}};
    Run(100);  // two loops
    EXPECT_EQ(receiver->count("FootStep"), 2);
    EXPECT_EQ(second->count("FootStep"), 2);
    EXPECT_EQ(onRoot->count("FootStep"), 0);
    // A missing receiver is an error, reported once.
    EXPECT_EQ(logs.Count("animation event \"Nobody\""), 1);
    EXPECT_EQ(logs.Count("Animator on Zombie/Model"), 1);
}

TEST_F(AnimatorTest, EventHandlersMayChangeTheStateOrDestroyTheCharacter) {
    // Both events lie inside the first 0.02 s frame, so Land is already due when Hit's handler
    // switches the state.
    animator->states = {{.name = "Swing", .motion = Pose(0, 1, false, {{0.01f, "Hit"}, {0.015f, "Land"}})},
                        {.name = "Stagger", .motion = Pose(45)}};
    receiver->onCall = [&](const std::string& name) {
        if (name == "Hit") animator->Play("Stagger");
    };
    Run(1);  // both events were due; the switch drops the rest of the old state's
    EXPECT_EQ(receiver->count("Hit"), 1);
    EXPECT_EQ(receiver->count("Land"), 0);
    EXPECT_TRUE(animator->IsInState("Stagger"));
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 45, 0)));

    // A Ref can be asked whether its object still exists; the plain pointer cannot once the root
    // is destroyed.
    Ref<Animator> ref(animator);
    animator->Play("Swing");
    // Destroys the receiver whose handler is running, along with the animator that is still in the
    // middle of firing events.
    receiver->onCall = [&](const std::string&) { engine.scene().DestroyImmediate(root); };
    Run(3);
    EXPECT_FALSE(ref);
    EXPECT_EQ(system.animatorCount(), 0u);
}

// ---- the state machine ------------------------------------------------------------------------------

TEST_F(AnimatorTest, TriggerIsConsumedByTheTransitionThatUsesItOnce) {
    animator->parameters = {{.name = "Attack", .type = PType::Trigger}};
    animator->states = {{.name = "Idle", .motion = Pose(0)}, {.name = "Attack", .motion = Pose(20, 0.2f, false)}};
    animator->transitions = {
        {.from = "Idle", .to = "Attack", .conditions = {{Mode::If, "Attack"}}, .duration = 0},
        {.from = "Attack", .to = "Idle", .hasExitTime = true, .exitTime = 1, .duration = 0},
    };
    Run(2);
    animator->SetTrigger("Attack");
    Run(1);
    EXPECT_TRUE(animator->IsInState("Attack"));
    // GetBool reads a trigger too: false here means the transition used it up.
    EXPECT_FALSE(animator->GetBool("Attack"));
    // The attack was entered at time 0; 11 frames are 0.22 s, past the 0.2 s clip, so exit time 1
    // is reached.
    Run(11);  // past the end of the attack
    EXPECT_TRUE(animator->IsInState("Idle"));
    Run(20);
    EXPECT_TRUE(animator->IsInState("Idle"));  // not taken again

    // Set where no transition uses it, a trigger waits for one that does.
    animator->SetTrigger("Attack");
    // Takes the trigger just set. The next one arrives during the attack, whose way out is its
    // exit time alone, so it stays set until Idle.
    Run(1);
    animator->SetTrigger("Attack");
    Run(3);
    EXPECT_TRUE(animator->IsInState("Attack"));
    EXPECT_TRUE(animator->GetBool("Attack"));
    Run(12);
    EXPECT_TRUE(animator->IsInState("Attack"));  // back to Idle, then straight into the waiting attack
    EXPECT_FALSE(animator->GetBool("Attack"));

    // Lets the second attack end, so that a trigger left set would be taken at once from Idle.
    Run(12);
    animator->SetTrigger("Attack");
    animator->ResetTrigger("Attack");
    Run(5);
    EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorTest, BoolAndFloatConditionsChooseTheState) {
    animator->parameters = {{.name = "Speed", .type = PType::Float}, {.name = "Dead", .type = PType::Bool}};
    animator->states = {{.name = "Idle", .motion = Pose(0)}, {.name = "Run", .motion = Pose(10)},
                        {.name = "Dead", .motion = Pose(90, 0.5f, false)}};
    // Run starts above 0.5 and ends below 0.1, so the state at 0.3 depends on where the animator
    // came from.
    animator->transitions = {
        {.from = "Idle", .to = "Run", .conditions = {{Mode::Greater, "Speed", 0.5f}}, .duration = 0},
        {.from = "Run", .to = "Idle", .conditions = {{Mode::Less, "Speed", 0.1f}}, .duration = 0},
        {.from = "Any", .to = "Dead", .conditions = {{Mode::If, "Dead"}}, .duration = 0},
        {.from = "Dead", .to = "Idle", .conditions = {{Mode::IfNot, "Dead"}}, .duration = 0},
    };
    struct Step {
        float speed;
        bool dead;
        const char* state;
    };
    // The steps share one animator, so their order matters: 0.3 means Idle at first but Run after
    // 0.6.
    const Step steps[] = {
        {0.3f, false, "Idle"}, {0.6f, false, "Run"}, {0.3f, false, "Run"},   // between the thresholds: stays
        {0.05f, false, "Idle"}, {0.9f, true, "Dead"}, {0.9f, true, "Dead"},  // Any does not restart Dead
        {0.0f, false, "Idle"},
    };
    // Starts below zero so that the first Dead step passes. The second must find a later time in
    // the state, which a restart by the Any transition would break.
    float deadTime = -1;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string("speed ") + std::to_string(s.speed) + (s.dead ? " dead" : ""));
        animator->SetFloat("Speed", s.speed);
        animator->SetBool("Dead", s.dead);
        Run(3);
        EXPECT_EQ(animator->GetCurrentStateName(), s.state);
        if (animator->IsInState("Dead")) {
            EXPECT_GT(animator->GetCurrentStateNormalizedTime(), deadTime);
            deadTime = animator->GetCurrentStateNormalizedTime();
        }
    }
}

TEST_F(AnimatorTest, ExitTimeOnALoopingStateWaitsForItsPointInTheLoop) {
    animator->parameters = {{.name = "Go", .type = PType::Bool}};
    animator->states = {{.name = "Idle", .motion = Pose(0)}, {.name = "Walk", .motion = Pose(30)}};
    animator->transitions = {{.from = "Idle", .to = "Walk", .conditions = {{Mode::If, "Go"}}, .hasExitTime = true,
                              .exitTime = 0.75f, .duration = 0}};
    Run(5);
    // Go is set at 0.1 s, and the transition still waits for 0.75 of the 1 s clip: at 0.7 s it has
    // not happened, at 0.76 s it has.
    animator->SetBool("Go", true);
    Run(30);  // 0.7 s
    EXPECT_TRUE(animator->IsInState("Idle"));
    Run(3);
    EXPECT_TRUE(animator->IsInState("Walk"));
}

TEST_F(AnimatorTest, PlayJumpsToANamedStateAtANormalizedTime) {
    animator->states = {{.name = "Idle", .motion = Pose(0)}, {.name = "Walk", .motion = Walk()}};
    Run(3);
    // The jump takes effect at once, so the state can be asked before the next frame. The 5 frames
    // below then take it from 0.5 to 0.6, and 0.6 * 90 = 54 degrees.
    animator->Play("Walk", -1, 0.5f);
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_EQ(animator->GetCurrentStateName(), "Walk");
    EXPECT_NEAR(animator->GetCurrentStateNormalizedTime(), 0.5f, 1e-6);
    Run(5);
    EXPECT_NEAR(animator->GetCurrentStateNormalizedTime(), 0.6f, 1e-4);
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 54, 0)));

    // The state's name may carry the layer's name in front; IsName below finds the same state
    // without it.
    animator->Play("Base Layer.Idle", 0, 0.25f);
    EXPECT_TRUE(animator->IsInState("Idle"));
    AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo();
    EXPECT_TRUE(info.IsName("Idle"));
    EXPECT_TRUE(info.loop);
    EXPECT_NEAR(info.normalizedTime, 0.25f, 1e-6);

    // An unknown state and an unknown layer are logged, and leave the current state as it is.
    animator->Play("Sprint");
    animator->Play("Walk", 2);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_EQ(logs.Count("Play: no state named \"Sprint\""), 1);
    EXPECT_EQ(logs.Count("Play: layer 2 does not exist"), 1);
}

TEST_F(AnimatorTest, RebindReadsAnEditedGraphAndKeepsTheRestPose) {
    head->SetLocalRotation(Quaternion::Euler(0, 0, 10));
    animator->states = {{.name = "Nod", .motion = MakeClip(1, true, {Curve("Hips/Spine/Head", {{0, {30, 0, 0}}})})}};
    Run(1);
    // The graph was read by the frame above, so the added state stays unknown until Rebind.
    animator->states.push_back({.name = "Idle", .motion = Pose(0)});
    animator->Play("Idle");  // not read yet
    EXPECT_TRUE(animator->IsInState("Nod"));
    // The head is in the nod when this runs. The rest pose must be kept from the first reading, as
    // one taken now would be 30 degrees of pitch.
    animator->Rebind();
    animator->Play("Idle");
    Run(1);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_TRUE(SameRotation(head->localRotation(), Quaternion::Euler(0, 0, 10)));  // the rest, not the nod
}

TEST_F(AnimatorTest, ParameterMisuseWarnsOncePerName) {
    animator->parameters = {{.name = "Speed", .type = PType::Float}, {.name = "Dead", .type = PType::Bool}};
    animator->states = {{.name = "Idle", .motion = Pose(0)}};
    // Repeats the misuse, so a warning given on every call would count 3 instead of 1.
    for (int i = 0; i < 3; ++i) {
        animator->SetFloat("Sped", 1);
        animator->SetBool("Speed", true);
    }
    EXPECT_EQ(animator->GetFloat("Speed"), 0);
    EXPECT_EQ(logs.Count("SetFloat: no parameter named \"Sped\""), 1);
    EXPECT_EQ(logs.Count("SetBool: \"Speed\" is a Float parameter"), 1);
    EXPECT_FALSE(animator->HasParameter("Sped"));
}

TEST_F(AnimatorTest, ParameterIdsReachTheNamedParameterOfEachAnimator) {
    animator->parameters = {{.name = "Speed", .type = PType::Float}, {.name = "Dead", .type = PType::Bool},
                            {.name = "Hit", .type = PType::Trigger}};
    animator->states = {{.name = "Idle", .motion = Pose(0)}};
    // A second animator whose graph lists other parameters, in another order.
    Animator* other = GameObject::Create("Other")->AddComponent<Animator>();
    // Speed is at index 0 in the first animator and at 1 here, so an id cannot be a plain index
    // into the list.
    other->parameters = {{.name = "Dead", .type = PType::Bool}, {.name = "Speed", .type = PType::Float}};
    other->states = {{.name = "Idle", .motion = Pose(0)}};
    const int speed = Animator::StringToHash("Speed"), dead = Animator::StringToHash("Dead");
    const int hit = Animator::StringToHash("Hit"), missing = Animator::StringToHash("Sped");
    EXPECT_EQ(Animator::StringToHash("Speed"), speed);
    EXPECT_NE(speed, dead);

    animator->SetFloat(speed, 2.5f);
    animator->SetBool(dead, true);
    animator->SetTrigger(hit);
    other->SetFloat(speed, 7);
    EXPECT_EQ(animator->GetFloat("Speed"), 2.5f);
    EXPECT_TRUE(animator->GetBool("Dead"));
    EXPECT_TRUE(animator->GetBool(hit));
    EXPECT_EQ(other->GetFloat(speed), 7);
    EXPECT_FALSE(other->GetBool(dead));
    animator->ResetTrigger(hit);
    EXPECT_FALSE(animator->GetBool("Hit"));

    // Misuse warns as by name, once.
    for (int i = 0; i < 3; ++i) {
        animator->SetFloat(missing, 1);
        animator->SetBool(speed, true);
        other->SetTrigger(hit);
    }
    // The call passed just an id, so the name in the warning has to be found from the id.
    EXPECT_EQ(logs.Count("SetFloat: no parameter named \"Sped\""), 1);
    EXPECT_EQ(logs.Count("SetBool: \"Speed\" is a Float parameter"), 1);
    EXPECT_EQ(logs.Count("SetTrigger: no parameter named \"Hit\""), 1);
    EXPECT_EQ(animator->GetFloat(speed), 2.5f);

    // An edited graph is read again; the same ids find the parameters where they now are.
    animator->parameters = {{.name = "Hit", .type = PType::Trigger}, {.name = "Speed", .type = PType::Float}};
    // Speed has moved from index 0 to 1 and Dead is gone; places worked out for the old list would
    // be wrong.
    animator->Rebind();
    animator->SetFloat(speed, 4);
    EXPECT_EQ(animator->GetFloat("Speed"), 4);
    EXPECT_FALSE(animator->HasParameter("Dead"));
    // Earlier SetBool warnings on this animator named Speed, so the one about Dead is still due.
    animator->SetBool(dead, true);
    EXPECT_EQ(logs.Count("SetBool: no parameter named \"Dead\""), 1);
}

TEST_F(AnimatorTest, GraphMistakesAreReportedWithTheirPlaceAndLeftOut) {
    struct Case {
        // Edits a valid graph so that it holds one mistake; message is the part of the error text
        // to look for.
        std::function<void(Animator&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {[](Animator& a) { a.transitions[0].to = "Rn"; }, "transitions[0].to: no state named \"Rn\""},
        {[](Animator& a) { a.transitions[0].from = "Idel"; }, "transitions[0].from: no state named \"Idel\""},
        {[](Animator& a) { a.transitions[0].conditions[0].parameter = "Spd"; },
         "transitions[0].conditions[0].parameter: no parameter named \"Spd\""},
        {[](Animator& a) { a.transitions[0].conditions[0].mode = Mode::If; },
         "transitions[0].conditions[0].mode: mode If does not apply to the Float \"Speed\""},
        {[](Animator& a) { a.transitions[0].conditions.clear(); }, "transitions[0]: a transition needs a condition or an exit time"},
        {[](Animator& a) { a.transitions[0].duration = -1; }, "transitions[0].duration: the duration must be 0 or more"},
        {[](Animator& a) { a.states[1].speedParameter = "Dead"; },
         "states[1].speedParameter: \"Dead\" is a Bool, a speed parameter must be a Float"},
        {[](Animator& a) {
             a.states[1].name = "Idle";
             // Renaming the state alone would also leave the transition to Run without its target,
             // a second error.
             a.transitions.clear();
         },
         "states[1].name: a second state named \"Idle\""},
        {[](Animator& a) { a.defaultState = "Walk"; }, "defaultState: no state named \"Walk\""},
        {[](Animator& a) { a.parameters[1].name = "Speed"; }, "parameters[1].name: a second parameter named \"Speed\""},
        {[](Animator& a) { a.parameters[1].type = static_cast<PType>(7); }, "parameters[1].type: unknown parameter type 7"},
        {[](Animator& a) { a.transitions[0].conditions[0].mode = static_cast<Mode>(9); },
         "transitions[0].conditions[0].mode: unknown condition mode 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        GameObject* go = GameObject::Create("Figure");
        auto* a = go->AddComponent<Animator>();
        a->parameters = {{.name = "Speed", .type = PType::Float}, {.name = "Dead", .type = PType::Bool}};
        a->states = {{.name = "Idle", .motion = Pose(0)}, {.name = "Run", .motion = Pose(10)}};
        a->transitions = {{.from = "Idle", .to = "Run", .conditions = {{Mode::Greater, "Speed", 0.5f}}, .duration = 0}};
        c.spoil(*a);
        // The fields were filled after AddComponent, so asking for the errors is what reads the
        // spoiled graph.
        ASSERT_EQ(a->graphErrors().size(), 1u);
        EXPECT_NE(a->graphErrors()[0].find(std::string("Animator on Figure: ") + c.message), std::string::npos)
            << a->graphErrors()[0];
        EXPECT_EQ(logs.Count(c.message), 1);
        // What is left still plays.
        EXPECT_TRUE(a->IsInState("Idle"));
        engine.scene().DestroyImmediate(go);
    }
}

// Runs outside the fixture because that would install the system. Adding the component enables it,
// which is when the missing system is reported.
TEST(AnimatorWithoutSystem, SaysSoWhenEnabled) {
    LogCapture logs;
    Engine engine;
    GameObject::Create("Lonely")->AddComponent<Animator>();
    EXPECT_EQ(logs.Count("Animator on Lonely: no animation system is installed"), 1);
}

}  // namespace

// ---- off view ---------------------------------------------------------------------------------------

// Off view an animator keeps its clock, events and transitions every frame but poses the bones on one
// frame in kOffViewPoseInterval; back in view (noticed within as many frames) the bones show the same
// pose as an animator that was never out of view.
TEST_F(AnimatorTest, OffViewPosesLessOftenButFiresEventsOnTimeAndCatchesUpInView) {
    // Made before the graph is set, so the twin gets the same states by assignment below, and both
    // play one shared clip.
    GameObject* twin = Instantiate(*root, nullptr);  // the same figure, always in view
    Animator* twinAnimator = twin->GetComponentInChildren<Animator>();
    Transform* twinSpine = twin->transform()->Find("Model/Hips/Spine");
    AnimationClip* walk = MakeClip(1, true, {Curve("Hips/Spine", {{0, {0, 0, 0}}, {1, {0, 90, 0}}})},
                                   {{0.13f, "FootStep"}, {0.61f, "Hit"}});
    animator->states = {{.name = "Walk", .motion = walk}};
    twinAnimator->states = animator->states;
    bool inView = true;
    // Answers true for an animator in view. The twin is in view throughout; the other follows
    // inView, which the lambda holds by reference.
    system.SetViewTest([&](const Animator& a) { return &a != animator || inView; });
    Run(3);
    inView = false;
    int posed = 0, behind = 0;
    std::vector<int> footSteps, twinFootSteps;
    auto* twinReceiver = twin->GetComponentInChildren<EventReceiver>();
    for (int frame = 0; frame < 100; ++frame) {
        const Quaternion before = spine->localRotation();
        Run(1);
        // The spine turns 1.8 degrees a frame, so a rotation that has not changed at all means
        // that the frame did not pose it.
        posed += !SameRotation(before, spine->localRotation(), 0.0f);
        behind += !SameRotation(spine->localRotation(), twinSpine->localRotation(), 0.0f);
        // Notes the frame on which the count grew. The two lists must be equal, so an event that
        // comes one frame late is caught.
        if (receiver->count("FootStep") > int(footSteps.size())) footSteps.push_back(frame);
        if (twinReceiver->count("FootStep") > int(twinFootSteps.size())) twinFootSteps.push_back(frame);
    }
    // The view is asked again within kOffViewPoseInterval frames: a few more frames posed at first.
    EXPECT_NEAR(posed, 100 / Animator::kOffViewPoseInterval, Animator::kOffViewPoseInterval);
    EXPECT_EQ(posed + behind, 100);  // a frame that poses catches up with the twin
    EXPECT_EQ(footSteps, twinFootSteps);  // on the same frames as in view
    EXPECT_EQ(receiver->count("Hit"), twinReceiver->count("Hit"));
    inView = true;
    Run(Animator::kOffViewPoseInterval);
    EXPECT_TRUE(SameRotation(spine->localRotation(), twinSpine->localRotation(), 0.0f));
    // Switched off out of view and on again in view (a ragdoll getting up): asked again at once.
    inView = false;
    Run(2 * Animator::kOffViewPoseInterval);
    // Keeps the clock, without which the animator would restart at time 0 and differ from the
    // twin. No frame runs while it is off.
    animator->keepAnimatorStateOnDisable = true;
    animator->SetEnabled(false);
    inView = true;
    animator->SetEnabled(true);
    // One frame has to be enough; waiting out the interval as above would hide a late view test.
    Run(1);
    EXPECT_TRUE(SameRotation(spine->localRotation(), twinSpine->localRotation(), 0.0f));
}

// What reads the bones of a figure out of view (a ragdoll taking over) first poses them: they then
// show what an animator in view leaves, also when asked from an event handler in the middle of a
// frame, where an animator in view still shows the last frame's pose.
TEST_F(AnimatorTest, CatchingUpOffViewGivesThePoseAnAnimatorInViewLeaves) {
    GameObject* twin = Instantiate(*root, nullptr);
    Animator* twinAnimator = twin->GetComponentInChildren<Animator>();
    Transform* twinSpine = twin->transform()->Find("Model/Hips/Spine");
    animator->states = {{.name = "Walk", .motion = MakeClip(1, true, {Curve("Hips/Spine", {{0, {0, 0, 0}}, {1, {0, 90, 0}}})},
                                                           {{0.5f, "Hit"}})}};
    twinAnimator->states = animator->states;
    // The animator is out of view throughout, so its bones move when an interval frame or
    // CatchUpPose poses them.
    system.SetViewTest([&](const Animator& a) { return &a != animator; });
    Quaternion atHit, twinAtHit;
    // Runs in the middle of a frame, where the twin still shows the last frame's pose. CatchUpPose
    // must give that pose too, not the one this frame will write.
    receiver->onCall = [&](const std::string& name) {
        if (name != "Hit") return;
        animator->CatchUpPose();
        atHit = spine->localRotation();
    };
    auto* twinReceiver = twin->GetComponentInChildren<EventReceiver>();
    twinReceiver->onCall = [&](const std::string& name) {
        if (name == "Hit") twinAtHit = twinSpine->localRotation();
    };
    int behind = 0;
    for (int frame = 0; frame < 40; ++frame) {
        Run(1);
        behind += !SameRotation(spine->localRotation(), twinSpine->localRotation(), 0.0f);
        // Frame 24 brings the time to 0.5 s. Not catching up around it leaves the bones stale, so
        // CatchUpPose in the handler has work to do.
        if (frame >= 20 && frame <= 30) continue;  // left behind into the Hit event at 0.5 s
        animator->CatchUpPose();
        EXPECT_TRUE(SameRotation(spine->localRotation(), twinSpine->localRotation(), 0.0f)) << frame;
    }
    // If no frame had fallen behind, the comparisons above would prove nothing about catching up.
    EXPECT_GT(behind, 0);
    EXPECT_EQ(receiver->count("Hit"), 1);
    EXPECT_TRUE(SameRotation(atHit, twinAtHit, 0.0f));
}
