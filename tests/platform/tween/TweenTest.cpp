/*
 * Drives the tween system through whole engine frames and checks what the tweens' setters and
 * completion actions did. The fixture installs the system on a fresh engine and supplies one
 * object with a float field to animate. Most tests create tweens, step a fixed number of frames,
 * and compare the field, the setter and completion counters and the active count with
 * hand-computed values. They cover timing, killing, destruction of targets, calls back into the
 * system from a tween's own functions, and argument errors. The last test uses an engine without
 * the system.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"
#include "platform/tween/TweenSystem.h"

using namespace platform;

namespace {

// A component whose field is tweened; runs a hook in Update to create tweens mid-frame.
class Glow : public Behaviour {
    PLATFORM_REFLECT(Glow, Behaviour)
public:
    float intensity = 0;
    std::function<void()> onUpdate;
    void Update() override {
        // The hook is emptied before it is called, so it runs in one frame only and may install a
        // new hook for itself while running.
        if (onUpdate) std::exchange(onUpdate, nullptr)();
    }
};
PLATFORM_DEFINE_TYPE(Glow)
void Glow::Reflect(TypeBuilder<Glow>& t) { t.Field("intensity", &Glow::intensity); }

class TweenTest : public ::testing::Test {
protected:
    Engine engine;
    // Members initialize in declaration order: the engine has to exist before InstallTweens takes
    // it, and go before glow is added to it. Reordering these lines would use members that are not
    // yet constructed.
    TweenSystem& system = InstallTweens(engine);
    GameObject* go = GameObject::Create("Crate");
    Glow* glow = go->AddComponent<Glow>();
    int sets = 0;       // setter calls of tweens made by Intensity()
    int completes = 0;  // completion actions of tweens made by Intensity()

    // A float tween of glow->intensity, counting setter calls and completions.
    Tween& Intensity(float end, float duration, Glow* g = nullptr) {
        // The lambdas copy this pointer, so the tween goes on writing to the chosen component
        // after the helper returns. A test that calls OnComplete on the result replaces the
        // counting action set here, and completes then stays unchanged for that tween.
        Glow* target = g ? g : glow;
        return Tween::To(
                   *target, [target] { return target->intensity; },
                   [this, target](float v) {
                       target->intensity = v;
                       ++sets;
                   },
                   end, duration)
            .OnComplete([this] { ++completes; });
    }
    // With the default step, 50 frames make one second, which is the basis of the expected values
    // below.
    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
};

}  // namespace

TEST_F(TweenTest, ValueFollowsTheEaseOverTime) {
    // Expected values are 2 + 10 * ease(t). Rows that set no ease get OutQuad: after 10 frames t =
    // 0.2, the eased value is 0.36 and the field is 5.6; after 25 frames t = 0.5 gives 0.75 and
    // 9.5.
    struct Case {
        bool setEase;
        Ease ease;
        int frames;       // of 0.02 s, into a 1 s tween from 2 to 12
        float expected;
    } cases[] = {
        {true, Ease::Linear, 1, 2.2f},      {true, Ease::Linear, 10, 4},       {true, Ease::Linear, 25, 7},
        {true, Ease::Linear, 49, 11.8f},    {false, Ease::Linear, 10, 5.6f},   {false, Ease::Linear, 25, 9.5f},
        {true, Ease::InOutBounce, 25, 7},   {true, Ease::InOutBounce, 50, 12}, {false, Ease::Linear, 50, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.setEase ? EaseName(c.ease) : "default") + " after " + std::to_string(c.frames));
        glow->intensity = 2;
        Tween& t = Intensity(12, 1);
        EXPECT_EQ(t.ease(), Ease::OutQuad);
        if (c.setEase) t.SetEase(c.ease);
        Frames(c.frames);
        EXPECT_NEAR(glow->intensity, c.expected, 1e-4);
        // Rows that stop before 50 frames leave their tween running; without the kill it would
        // write to the same field during the next row.
        Tween::Kill(*glow);
    }
}

TEST_F(TweenTest, CompletesOnceExactlyAtTheEndValueThenStops) {
    glow->intensity = 0.1f;
    Intensity(0.7f, 0.1f).SetEase(Ease::InOutBounce);
    EXPECT_TRUE(Tween::IsTweening(*glow));
    EXPECT_EQ(Tween::ActiveCount(), 1);
    // Four frames reach 0.08 s of 0.1 s, so the tween must still be running; the fifth frame ends
    // it.
    Frames(4);
    EXPECT_EQ(completes, 0);
    Frames(1);
    // Exact equality is intended: 0.1 + (0.7 - 0.1) in float need not give 0.7, so the last step
    // has to deliver the end value itself.
    EXPECT_EQ(glow->intensity, 0.7f);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(Tween::IsTweening(*glow));
    EXPECT_EQ(Tween::ActiveCount(), 0);
    int setsAtEnd = sets;
    // A finished tween that was still being stepped would overwrite this 5.
    glow->intensity = 5;
    Frames(10);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(sets, setsAtEnd);
    EXPECT_EQ(glow->intensity, 5);
}

TEST_F(TweenTest, StartValueIsReadWhenTheDelayEnds) {
    Tween& t = Intensity(10, 0.2f).SetEase(Ease::Linear).SetDelay(0.5f);
    EXPECT_EQ(t.delay(), 0.5f);
    // 0.2 s of the 0.5 s delay: the setter must not be called at all, not even with the current
    // value.
    Frames(10);
    EXPECT_EQ(sets, 0);
    glow->intensity = 6;  // changed during the delay: the tween starts from here
    Frames(15);           // 0.5 s: the delay is over, the tween has not moved yet
    EXPECT_EQ(glow->intensity, 6);
    EXPECT_TRUE(Tween::IsTweening(*glow));
    // 0.1 s of the 0.2 s duration, from the 6 read at the end of the delay: 6 + (10 - 6) * 0.5 =
    // 8. A start value taken at creation would give a different result.
    Frames(5);  // halfway
    EXPECT_NEAR(glow->intensity, 8, 1e-4);
    Frames(5);
    EXPECT_EQ(glow->intensity, 10);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, TimeLeftOverAfterTheDelayCountsTowardTheTween) {
    glow->intensity = 0;
    Intensity(1, 1).SetEase(Ease::Linear).SetDelay(0.05f);
    Frames(2, 0.03f);  // 0.06 s: 0.01 s into the tween
    EXPECT_NEAR(glow->intensity, 0.01f, 1e-5);
}

TEST_F(TweenTest, DurationZeroCompletesOnTheNextFrame) {
    glow->intensity = 3;
    Intensity(9, 0);
    // Creating a tween of zero duration calls neither the setter nor the completion action; both
    // wait for the next frame.
    EXPECT_EQ(glow->intensity, 3);
    EXPECT_EQ(completes, 0);
    Frames(1);
    EXPECT_EQ(glow->intensity, 9);
    EXPECT_EQ(completes, 1);

    // Nothing has to elapse, so it completes even while game time stands still.
    Time::timeScale = 0;
    Intensity(4, 0);
    Frames(1);
    EXPECT_EQ(glow->intensity, 4);
    EXPECT_EQ(completes, 2);
}

TEST_F(TweenTest, TimeScaleZeroFreezesGameTimeTweensNotUnscaledOnes) {
    GameObject* menu = GameObject::Create("Menu");
    Glow* menuGlow = menu->AddComponent<Glow>();
    glow->intensity = menuGlow->intensity = 0;
    Intensity(1, 1).SetEase(Ease::Linear);
    Tween& u = Intensity(1, 1, menuGlow).SetEase(Ease::Linear).SetUnscaled();
    EXPECT_TRUE(u.unscaled());
    Frames(10);
    Time::timeScale = 0;
    Frames(20);
    // Both reach 0.2 in the first 10 frames. The 20 frozen frames add 0.4 to the unscaled tween
    // only, giving 0.6. At half speed, 10 more frames add 0.1 to the scaled one and 0.2 to the
    // other, hence 0.3 and 0.8 below.
    EXPECT_NEAR(glow->intensity, 0.2f, 1e-5);
    EXPECT_NEAR(menuGlow->intensity, 0.6f, 1e-5);
    Time::timeScale = 0.5f;
    Frames(10);
    EXPECT_NEAR(glow->intensity, 0.3f, 1e-5);
    EXPECT_NEAR(menuGlow->intensity, 0.8f, 1e-5);
}

TEST_F(TweenTest, KillStopsEveryTweenOfThatTargetOnly) {
    GameObject* other = GameObject::Create("Other");
    Glow* otherGlow = other->AddComponent<Glow>();
    float extra = 0;
    Intensity(10, 1).SetEase(Ease::Linear);
    // A tween belongs to the target passed first, not to what its setter writes: this one changes
    // a local variable, yet killing glow's tweens ends it.
    Tween::To(*glow, [&] { return extra; }, [&](float v) { extra = v; }, 4, 1).SetEase(Ease::Linear);
    Intensity(10, 1, otherGlow).SetEase(Ease::Linear);
    Tween::Scale(*go->transform(), Vector3(2, 2, 2), 1);  // the transform is another target
    Frames(10);

    EXPECT_EQ(Tween::Kill(*glow), 2);
    EXPECT_EQ(Tween::Kill(*glow), 0);
    EXPECT_FALSE(Tween::IsTweening(*glow));
    EXPECT_TRUE(Tween::IsTweening(*otherGlow));
    EXPECT_TRUE(Tween::IsTweening(*go->transform()));
    // The survivors are otherGlow's tween and the transform's scale tween, although that transform
    // is on the same GameObject as glow.
    EXPECT_EQ(Tween::ActiveCount(), 2);
    Frames(60);
    EXPECT_NEAR(glow->intensity, 2, 1e-4);  // left where it was, no completion
    EXPECT_NEAR(extra, 0.8f, 1e-5);
    EXPECT_EQ(otherGlow->intensity, 10);
    EXPECT_EQ(completes, 1);  // otherGlow's only
}

TEST_F(TweenTest, KillWithCompleteJumpsToTheEndAndCompletesOnce) {
    glow->intensity = 1;
    Intensity(5, 1).SetDelay(2);  // still in its delay: never read a start value
    Intensity(7, 1);
    Frames(3);
    EXPECT_EQ(Tween::Kill(*glow, true), 2);
    EXPECT_EQ(glow->intensity, 7);  // each jumped to its end, in creation order
    EXPECT_EQ(completes, 2);
    // Four seconds is longer than the 2 s delay plus the 1 s duration, so a tween that survived
    // the kill would have completed again by now.
    Frames(200);
    EXPECT_EQ(completes, 2);
    EXPECT_EQ(glow->intensity, 7);
}

TEST_F(TweenTest, KillCountsEachTweenOnceWhenCompletionsKillToo) {
    // Starts at -1 so that an action that never ran can be told apart from a Kill that found
    // nothing.
    int inner = -1;
    Intensity(5, 1).OnComplete([&] { inner = Tween::Kill(*glow); });
    Intensity(7, 1);
    EXPECT_EQ(Tween::Kill(*glow, true), 1);  // the second was killed (without completing) by the first's action
    // The first tween already counts as ended while its action runs, so the inner call finds only
    // the second one. The outer call must then skip that one, or it would be counted twice and
    // would move the field to 7.
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(glow->intensity, 5);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenTest, KillWorksOnTweensCreatedThisFrame) {
    Intensity(5, 1);
    // No frame runs between creation and kill, so a tween must be found, and be able to complete,
    // before its first step.
    EXPECT_EQ(Tween::Kill(*glow, true), 1);
    EXPECT_EQ(glow->intensity, 5);
    EXPECT_EQ(completes, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, DestroyedTargetEndsTheTweenSilently) {
    struct Case {
        const char* what;
        bool immediate;
        bool destroyParent;  // destroy the GameObject's parent rather than the component itself
    } cases[] = {
        {"deferred component", false, false},
        {"immediate component", true, false},
        {"deferred parent object", false, true},
        {"immediate parent object", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* parent = GameObject::Create("Parent");
        GameObject* child = GameObject::Create("Child", parent->transform());
        Glow* g = child->AddComponent<Glow>();
        sets = completes = 0;
        // The setter holds a raw pointer to g, so a call after g is destroyed would write to freed
        // memory. The setter count below shows that the calls stop.
        Intensity(1, 0.2f, g);
        // A second tween on the child's transform tells the two kinds of destruction apart: it
        // outlives the removal of the Glow but not that of the parent object.
        Tween::Scale(*child->transform(), Vector3::zero(), 0.2f).OnComplete([this] { ++completes; });
        Frames(3);
        int setsBefore = sets;
        Object* doomed = c.destroyParent ? static_cast<Object*>(parent) : static_cast<Object*>(g);
        if (c.immediate)
            engine.scene().DestroyImmediate(doomed);
        else
            engine.scene().Destroy(doomed);
        // 0.4 s is well past the 0.14 s left of both tweens, so whatever survived the destruction
        // has completed by the time the counts are read.
        Frames(20);
        // A deferred destruction happens at the end of its frame, after that frame's tween step.
        EXPECT_EQ(sets, setsBefore + (c.immediate ? 0 : 1));
        EXPECT_EQ(completes, c.destroyParent ? 0 : 1);  // the transform's tween survives the component
        EXPECT_EQ(Tween::ActiveCount(), 0);
        // When only the component was destroyed, the parent and child still exist and are removed
        // before the next row.
        if (!c.destroyParent) engine.scene().DestroyImmediate(parent);
    }
}

TEST_F(TweenTest, SetterThatDestroysTheTargetGetsNoCompletion) {
    GameObject* spark = GameObject::Create("Spark");
    Glow* g = spark->AddComponent<Glow>();
    // The value runs from 1 to 0 and equals 0 only at the end, so the target disappears between
    // the final setter call and the completion action. The target has to be checked again after
    // the setter returns.
    Tween::To(*g, [] { return 1.0f; }, [&](float v) { if (v == 0) engine.scene().DestroyImmediate(spark); }, 0, 0.1f)
        .OnComplete([this] { ++completes; });
    Frames(10);
    EXPECT_EQ(completes, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, TweenCreatedDuringAFrameStartsOnTheNextFrame) {
    glow->intensity = 0;
    // The tween is created from Update, in the middle of a frame. That frame's step must leave it
    // alone, so after the second frame it has advanced by one step, 0.02, and not two.
    glow->onUpdate = [this] { Intensity(1, 1).SetEase(Ease::Linear); };
    Frames(1);
    EXPECT_EQ(sets, 0);
    Frames(1);
    EXPECT_NEAR(glow->intensity, 0.02f, 1e-6);
}

TEST_F(TweenTest, CompletionActionsMayStartAndKillTweens) {
    GameObject* other = GameObject::Create("Other");
    Glow* b = other->AddComponent<Glow>();
    GameObject* third = GameObject::Create("Third");
    Glow* c = third->AddComponent<Glow>();
    glow->intensity = b->intensity = c->intensity = 0;
    int bDone = 0;
    Tween::To(*b, [b] { return b->intensity; }, [b](float v) { b->intensity = v; }, 3, 1).OnComplete([&] { ++bDone; });
    Intensity(5, 1, c);
    // The first tween's completion chains a follow-up on its own target, completes b's tween early,
    // kills c's tween and tries to kill itself again.
    Intensity(1, 0.1f).OnComplete([&] {
        // Creates a tween while the system is in the middle of ending another, so the set of
        // tweens grows and shrinks during the step. The kill of glow below must count this one but
        // not the tween whose action is running.
        Intensity(2, 0.1f).SetEase(Ease::Linear);
        EXPECT_EQ(Tween::Kill(*b, true), 1);
        EXPECT_EQ(Tween::Kill(*c), 1);
        EXPECT_EQ(Tween::Kill(*glow), 1);  // only the follow-up, which is then gone too
        Intensity(2, 0.1f).SetEase(Ease::Linear);
    });
    Frames(5);
    EXPECT_EQ(glow->intensity, 1);
    EXPECT_EQ(b->intensity, 3);
    EXPECT_EQ(bDone, 1);
    // c's value is recorded, not computed, because all that matters is that it stays unchanged
    // after the kill.
    float cAt = c->intensity;
    EXPECT_TRUE(Tween::IsTweening(*glow));
    Frames(1);  // the follow-up starts on the frame after its creation
    // The new tween starts from the 1 left by the first and covers a fifth of its 0.1 s per frame:
    // 1 + (2 - 1) * 0.2 = 1.2.
    EXPECT_NEAR(glow->intensity, 1.2f, 1e-5);
    Frames(10);
    EXPECT_EQ(glow->intensity, 2);
    EXPECT_EQ(c->intensity, cAt);
    EXPECT_EQ(bDone, 1);
}

TEST_F(TweenTest, SetterMayKillItsOwnTween) {
    int calls = 0;
    Tween::To(*glow, [] { return 0.0f; },
              [&](float) {
                  ++calls;
                  // Completing calls this setter again with the end value, and that nested call
                  // reaches Kill once more. The tween must already be marked as ended by then, or
                  // the calls would recurse without end.
                  Tween::Kill(*glow, true);  // completes it from inside its own setter
              },
              1, 1)
        .OnComplete([this] { ++completes; });
    Frames(5);
    EXPECT_EQ(calls, 2);  // the step's set, then the end value set by the kill
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenTest, ScaleAndMoveYWorkOnTheTransform) {
    GameObject* parent = GameObject::Create("Parent");
    parent->transform()->SetPosition(Vector3(0, 10, 0));
    Transform* t = GameObject::Create("Child", parent->transform())->transform();
    t->SetLocalPosition(Vector3(1, 0, 2));
    t->SetLocalScale(Vector3(1, 2, 3));
    Tween::Scale(*t, Vector3(3, 2, 1), 1).SetEase(Ease::Linear);
    Tween::MoveY(*t, 20, 1).SetEase(Ease::Linear);
    Frames(25);
    EXPECT_NEAR(t->localScale().x, 2, 1e-4);
    EXPECT_NEAR(t->localScale().y, 2, 1e-4);
    EXPECT_NEAR(t->localScale().z, 2, 1e-4);
    // The child starts at world height 10 because its parent is there and its local y is 0.
    // Treating 20 as a local height would put the child at 30 in the end.
    EXPECT_NEAR(t->position().y, 15, 1e-4);  // world height, from 10 to 20
    // MoveY may change only y, reading x and z afresh at each step; a position remembered from the
    // start would undo this move.
    t->SetPosition(Vector3(7, t->position().y, 8));  // moved sideways meanwhile: kept
    Frames(25);
    EXPECT_EQ(t->localScale(), Vector3(3, 2, 1));
    EXPECT_NEAR(t->position().x, 7, 1e-5);
    EXPECT_NEAR(t->position().y, 20, 1e-5);
    EXPECT_NEAR(t->position().z, 8, 1e-5);
}

TEST_F(TweenTest, ColorAndVectorInterpolateEveryComponent) {
    Color color(1, 0, 0.5f, 1);
    Vector3 v(0, 0, 0);
    Tween::ColorTo(*glow, [&] { return color; }, [&](Color c) { color = c; }, Color(0, 1, 0.5f, 0), 1)
        .SetEase(Ease::Linear);
    // Runs beside the color tween on the same target: starting a tween does not replace one that
    // the target already has.
    Tween::VectorTo(*glow, [&] { return v; }, [&](Vector3 x) { v = x; }, Vector3(2, -4, 6), 1).SetEase(Ease::Linear);
    Frames(25);
    EXPECT_NEAR(color.r, 0.5f, 1e-5);
    EXPECT_NEAR(color.g, 0.5f, 1e-5);
    EXPECT_NEAR(color.b, 0.5f, 1e-5);
    EXPECT_NEAR(color.a, 0.5f, 1e-5);
    EXPECT_NEAR(v.x, 1, 1e-5);
    EXPECT_NEAR(v.y, -2, 1e-5);
    EXPECT_NEAR(v.z, 3, 1e-5);
    // At the end, colors and vectors are compared exactly, as each component must land on its end
    // value without rounding error.
    Frames(25);
    EXPECT_EQ(color, Color(0, 1, 0.5f, 0));
    EXPECT_EQ(v, Vector3(2, -4, 6));
}

TEST_F(TweenTest, EndedTweensReleaseWhatTheirFunctionsHold) {
    auto held = std::make_shared<int>(0);
    Tween::To(*glow, [held] { return 0.0f; }, [held](float) {}, 1, 0.04f).OnComplete([held] {});
    auto killed = std::make_shared<int>(0);
    Tween::To(*glow, [killed] { return 0.0f; }, [killed](float) {}, 1, 10);
    Frames(1);
    Tween::Kill(*glow);
    Frames(2);
    // Every lambda above captured its own copy of the pointer, so a count of 1 means that no
    // getter, setter or completion action is still stored. The frames run after the kill leave the
    // system time to drop them.
    EXPECT_EQ(held.use_count(), 1);
    EXPECT_EQ(killed.use_count(), 1);
}

TEST_F(TweenTest, BadArgumentsNameTheCallAndTheTarget) {
    auto get = [] { return 0.0f; };
    auto set = [](float) {};
    // Only std::invalid_argument is caught; an exception of another type leaves the lambda and
    // fails the test. The expected part may appear anywhere in the message.
    auto expectError = [](const std::function<void()>& fn, const std::string& part) {
        try {
            fn();
            ADD_FAILURE() << "no error, expected one mentioning " << part;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
        }
    };
    expectError([&] { Tween::To(*glow, nullptr, set, 1, 1); }, "Tween::To on Glow of 'Crate': the getter is empty");
    expectError([&] { Tween::To(*go, get, nullptr, 1, 1); }, "Tween::To on GameObject 'Crate': the setter is empty");
    expectError([&] { Tween::To(*glow, get, set, 1, -1); }, "duration must be");
    // NaN compares false with everything, so a check written as duration < 0 would accept it.
    expectError([&] { Tween::Scale(*go->transform(), Vector3::one(), NAN); }, "Tween::Scale on Transform of 'Crate'");
    expectError([&] { Tween::To(*glow, get, set, 1, 1).SetDelay(-0.5f); }, "delay must be");
    expectError([&] { Tween::To(*glow, get, set, 1, 1).SetEase(static_cast<Ease>(42)); }, "unknown ease 42");
    // The last two cases throw from SetDelay and SetEase, after Tween::To has already created a
    // valid tween, so this kill clears what they left on glow.
    Tween::Kill(*glow);
    Frames(1);
    EXPECT_EQ(Tween::ActiveCount(), 0);  // the refused ones never started
}

TEST(TweenWithoutSystemTest, CreatingRequiresInstallTweens) {
    Engine engine;
    GameObject* go = GameObject::Create("Crate");
    try {
        Tween::MoveY(*go->transform(), 1, 1);
        FAIL() << "no error";
    } catch (const std::logic_error& e) {
        // std::invalid_argument is also a std::logic_error, so the type alone would not prove the
        // cause; the message has to name the call that is needed.
        EXPECT_NE(std::string(e.what()).find("InstallTweens"), std::string::npos) << e.what();
    }
    // Queries need no system: there is nothing to find.
    EXPECT_FALSE(Tween::IsTweening(*go));
    EXPECT_EQ(Tween::Kill(*go), 0);
    // Installing again on the same engine must return the existing system, so repeated calls are
    // harmless.
    EXPECT_EQ(&InstallTweens(engine), &InstallTweens(engine));
}
