/*
 * Loads clips and a character from the fixture folder and checks what comes out: curves sampled
 * between keys, events, refusals of bad data, and a copied character playing its graph. The
 * fixture installs the animation system and points Resources at the folder before a test body
 * runs, then clears the loaded assets after it. The slerp test needs neither and builds its clip
 * in code. Bad clips go to AssetReader as JSON text, with no file on disk.
 */
#include <gtest/gtest.h>

#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"
#include "platform/animation/LookAtConstraint.h"
#include "platform/assets/AssetReader.h"
#include "platform/assets/Resources.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Engine.h"
#include "platform/scene/Instantiate.h"
#include "tests/platform/animation/AnimationTestSupport.h"

using namespace platform;
using namespace animtest;

namespace {

class AnimationAssetTest : public ::testing::Test {
protected:
    // The engine and system members already exist here, as gtest constructs the fixture before it
    // calls SetUp. TearDown likewise clears the assets while both are still alive.
    void SetUp() override { Resources::SetRoot("tests/platform/animation/fixtures"); }
    void TearDown() override { Resources::Clear(); }
    Engine engine;
    // Must stay below engine: members are initialized in declaration order and this one uses it.
    AnimationSystem& system = InstallAnimation(engine);
};

TEST_F(AnimationAssetTest, ClipReadsCurvesAsEulerKeysAndSamplesBetweenThem) {
    auto* walk = Resources::Load<AnimationClip>("Animations/Walk");
    ASSERT_NE(walk, nullptr);
    EXPECT_EQ(walk->length, 1.0f);
    EXPECT_TRUE(walk->isLooping);
    ASSERT_EQ(walk->rotationCurves.size(), 2u);
    EXPECT_EQ(walk->rotationCurves[1].path, "Hips/Spine/Head");
    ASSERT_EQ(walk->events.size(), 2u);
    EXPECT_EQ(walk->events[1].functionName, "FootStep");
    EXPECT_TRUE(SameRotation(walk->SampleRotation(0, 0.5f), Quaternion::Euler(0, 45, 0)));
    EXPECT_TRUE(SameRotation(walk->SampleRotation(1, 0.25f), Quaternion::Euler(20, 0, 0)));
    EXPECT_TRUE(SameRotation(walk->SampleRotation(1, 2.0f), Quaternion::identity()));  // held past the end
    // A looping clip wraps, so 2.25 s into the 1 s walk is 0.25. Exact comparison works because
    // binary floats hold both values.
    EXPECT_EQ(walk->ClipTime(2.25), 0.25f);

    auto* attack = Resources::Load<AnimationClip>("Animations/Attack");
    ASSERT_NE(attack, nullptr);
    EXPECT_TRUE(SamePosition(attack->SampleRootOffset(0.1f), {0, 0, 0.1f}));
    // The attack does not wrap: 3.0 s comes back as 0.4 and stays there.
    EXPECT_EQ(attack->ClipTime(3.0), 0.4f);
}

TEST(AnimationClipSampling, MatchesQuaternionSlerpOnBothHemispheres) {
    AnimationClip clip;
    clip.rotationCurves = {{"Bone", {{0, Quaternion::identity()}, {1, Quaternion::identity()}}}};
    // A wide turn, a turn about mixed axes, and two rotations 0.01 degrees apart, where the
    // textbook slerp formula divides by nearly zero.
    const Quaternion pairs[][2] = {
        {Quaternion::Euler(0, 0, 0), Quaternion::Euler(0, 170, 0)},
        {Quaternion::Euler(10, 20, 30), Quaternion::Euler(-80, 200, 5)},
        {Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 10.01f, 0)},  // nearly equal
    };
    for (const auto& pair : pairs) {
        // The second key on the far hemisphere (-q) is the same rotation and must blend the same way.
        for (float sign : {1.0f, -1.0f}) {
            const Quaternion& b = pair[1];
            // Keys at 0 and 1 make the clip time equal the blend factor t. The expected Slerp
            // below keeps the unflipped b, so the flipped key has to take the same path.
            clip.rotationCurves[0].keys = {{0, pair[0]}, {1, {b.x * sign, b.y * sign, b.z * sign, b.w * sign}}};
            for (float t : {0.0f, 0.3f, 0.5f, 1.0f})
                EXPECT_TRUE(SameRotation(clip.SampleRotation(0, t), Quaternion::Slerp(pair[0], b, t), 0.01f)) << t;
        }
    }
}

TEST_F(AnimationAssetTest, BadClipIsRefusedNamingThePlaceAndTheProblem) {
    struct Case {
        const char* fields;
        const char* place;
        const char* problem;
    };
    // The place must match in full, the problem only in part. Cases without a length use the
    // clip's default, which has to be below 2 for the event at 2 to be refused.
    const Case cases[] = {
        {R"({"length": 0})", "fields.length", "the clip length must be greater than 0"},
        {R"({"rotationCurves": [{"path": "Hips", "keys": [{"time": 0.5}, {"time": 0.2}]}]})",
         "fields.rotationCurves[0].keys[1].time", "key times must increase: 0.2 follows 0.5"},
        {R"({"length": 1, "rotationCurves": [{"path": "Hips", "keys": [{"time": 1.5}]}]})",
         "fields.rotationCurves[0].keys[0].time", "key time 1.5 is outside the clip (0 to 1)"},
        {R"({"rotationCurves": [{"path": "Hips"}]})", "fields.rotationCurves[0].keys", "a curve needs at least one key"},
        {R"({"rotationCurves": [{"path": "A", "keys": [{"time": 0}]}, {"path": "A", "keys": [{"time": 0}]}]})",
         "fields.rotationCurves[1].path", "a second curve for bone \"A\""},
        {R"({"rootOffsetCurve": [{"time": -1}]})", "fields.rootOffsetCurve[0].time", "outside the clip"},
        {R"({"events": [{"time": 2, "functionName": "Hit"}]})", "fields.events[0].time", "event time 2 is outside the clip"},
        {R"({"events": [{"time": 0.5}]})", "fields.events[0].functionName", "an event needs a function name"},
        {R"({"rotationCurves": [{"path": "A", "keys": [{"time": 0, "value": [0, 90]}]}]})",
         "fields.rotationCurves[0].keys[0].value", "expected Euler angles [x, y, z] in degrees"},
        {R"({"events": [{"time": "soon"}]})", "fields.events[0].time", "expected a number"},
        {R"({"loop": true})", "fields.loop", "unknown field \"loop\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        Json doc = {{"type", "AnimationClip"}, {"fields", Json::parse(c.fields)}};
        try {
            // The delete runs if the reader accepts the clip, so a failing case does not leak it;
            // on a refusal the throw skips both this delete and the ADD_FAILURE.
            delete AssetReader::ReadAsset("Bad.json", doc);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            EXPECT_EQ(e.file, "Bad.json");
            EXPECT_EQ(e.place, c.place);
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.problem;
        }
    }
}

TEST_F(AnimationAssetTest, TemplateCharacterPlaysItsGraphFromTheFile) {
    GameObject* tpl = Resources::LoadTemplate("Zombie");
    ASSERT_NE(tpl, nullptr);
    EXPECT_EQ(system.animatorCount(), 0u);  // templates do not play
    GameObject* zombie = Instantiate(*tpl);
    GameObject* model = zombie->transform()->Find("Model")->gameObject();
    auto* animator = model->GetComponent<Animator>();
    auto* receiver = model->GetComponent<EventReceiver>();
    ASSERT_TRUE(animator && receiver);
    EXPECT_TRUE(animator->graphErrors().empty());
    Transform* spine = zombie->transform()->Find("Model/Hips/Spine");

    // 25 frames of 0.02 s make 0.5 s, half of the 1 s walk, so the spine is at 45 degrees as in
    // the clip test above.
    for (int i = 0; i < 25; ++i) engine.Frame(0.02f);
    EXPECT_TRUE(animator->IsInState("Walk"));
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 45, 0)));
    EXPECT_EQ(receiver->count("FootStep"), 1);

    animator->SetTrigger("Attack");
    engine.Frame(0.02f);
    EXPECT_TRUE(animator->IsInState("Attack"));
    EXPECT_TRUE(SameRotation(spine->localRotation(), Quaternion::Euler(0, 0, 30)));
    for (int i = 0; i < 11; ++i) engine.Frame(0.02f);  // 0.22 s into the attack
    EXPECT_EQ(receiver->count("Hit"), 1);
    EXPECT_TRUE(SamePosition(model->transform()->localPosition(), {0, 0, 0.22f}));
    // Now 0.62 s after the attack began, past its 0.4 s, so the graph has gone back to Walk.
    for (int i = 0; i < 20; ++i) engine.Frame(0.02f);
    EXPECT_TRUE(animator->IsInState("Walk"));

    // The look-at source was remapped to the copy's own target.
    Transform* eyes = zombie->transform()->Find("Eyes");
    // At the eyes' height and straight along x, so the expected forward is (1, 0, 0). The
    // constraint needs a frame to act.
    zombie->transform()->Find("Target")->SetPosition({5, 1.6f, 0});
    engine.Frame(0.02f);
    EXPECT_TRUE(SamePosition(eyes->forward(), {1, 0, 0}));
}

}  // namespace
