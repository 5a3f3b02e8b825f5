#include <gtest/gtest.h>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/time/Time.h"

using namespace platform;

namespace {
class Owner : public Behaviour {
    PLATFORM_REFLECT(Owner, Behaviour)
public:
    int pings = 0;
    void Ping() { ++pings; }
};
PLATFORM_DEFINE_TYPE(Owner)
void Owner::Reflect(TypeBuilder<Owner>& t) { t.Method("Ping", &Owner::Ping); }

class SchedulerTest : public ::testing::Test {
protected:
    Engine engine;
    GameObject* go = GameObject::Create("Owner");
    Owner* owner = go->AddComponent<Owner>();
    int runs = 0;
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Frame(0.02f);
    }
};
}  // namespace

TEST_F(SchedulerTest, ZeroDelayRunsNextFrameNeverInsideTheCaller) {
    owner->ScheduleCall(0, [&] { ++runs; });
    EXPECT_EQ(runs, 0);
    Frames(1);
    EXPECT_EQ(runs, 1);
    Frames(3);
    EXPECT_EQ(runs, 1);
}

TEST_F(SchedulerTest, GameClockWaitsWhileTimeScaleIsZeroUnscaledDoesNot) {
    int game = 0, real = 0;
    owner->ScheduleCall(0.1f, [&] { ++game; });
    owner->ScheduleCall(0.1f, [&] { ++real; }, Clock::Unscaled);
    Time::timeScale = 0;
    Frames(10);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    Time::timeScale = 1;
    Frames(4);
    EXPECT_EQ(game, 0);
    Frames(1);
    EXPECT_EQ(game, 1);
}

TEST_F(SchedulerTest, DelayIsExactInWholeSteps) {
    owner->ScheduleCall(1.0f, [&] { ++runs; });
    Frames(49);
    EXPECT_EQ(runs, 0);
    Frames(1);
    EXPECT_EQ(runs, 1);
}

TEST_F(SchedulerTest, CallsAreDroppedWhenOwnerIsDestroyedOrDeactivated) {
    owner->ScheduleCall(0.05f, [&] { ++runs; });
    go->SetActive(false);
    go->SetActive(true);
    Frames(5);
    EXPECT_EQ(runs, 0);
    owner->ScheduleCall(0.05f, [&] { ++runs; });
    engine.scene().Destroy(go);
    Frames(5);
    EXPECT_EQ(runs, 0);
}

TEST_F(SchedulerTest, InvokeByNameRepeatsAndCancels) {
    owner->InvokeRepeating("Ping", 0.02f, 0.04f);
    EXPECT_TRUE(owner->IsInvoking("Ping"));
    Frames(5);  // due at 0.02, 0.06, 0.10
    EXPECT_EQ(owner->pings, 3);
    owner->CancelInvoke("Ping");
    Frames(5);
    EXPECT_EQ(owner->pings, 3);
    EXPECT_FALSE(owner->IsInvoking("Ping"));
    owner->Invoke("NoSuchMethod", 0);  // logged, not scheduled
    EXPECT_EQ(engine.scheduler().PendingCount(), 0u);
}

TEST_F(SchedulerTest, ScaledFramesAdvanceGameTimeAtTheScale) {
    Time::timeScale = 0.5f;
    Frames(10);
    EXPECT_NEAR(Time::time, 0.1f, 1e-5);
    EXPECT_NEAR(Time::unscaledTime, 0.2f, 1e-5);
}

// Late in a long run the float clock is coarse (about 6e-5 s at 800 s); a delay must still come due on
// the frame its length in steps says, for calls scheduled from a frame and between frames, on both
// clocks, and so must a delayed destruction.
TEST_F(SchedulerTest, DelaysStayExactLateInALongRun) {
    Frames(40000);  // 800 s of game time
    int late = 0, early = 0;
    for (int k = 0; k < 60; ++k) {
        for (Clock clock : {Clock::Game, Clock::Unscaled}) {
            int ran = -1;
            int frames = 0;
            owner->ScheduleCall(1.0f, [&] { ran = frames + 1; }, clock);  // runs inside frame number frames + 1
            while (ran < 0 && frames < 60) {
                Frames(1);
                ++frames;
            }
            late += ran > 50 || ran < 0;
            early += ran >= 0 && ran < 50;
        }
        Frames(k % 7);  // start the next delay at another point of the clock
    }
    EXPECT_EQ(late, 0);
    EXPECT_EQ(early, 0);

    int destroyedLate = 0;
    for (int k = 0; k < 30; ++k) {
        GameObject* doomed = GameObject::Create("Doomed");
        Ref<GameObject> ref(doomed);
        engine.scene().Destroy(doomed, 1.0f);
        Frames(50);
        destroyedLate += ref ? 1 : 0;
        Frames(k % 5);
    }
    EXPECT_EQ(destroyedLate, 0);
}

namespace {
class StepCounter : public Behaviour {
    PLATFORM_REFLECT(StepCounter, Behaviour)
public:
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};
PLATFORM_DEFINE_TYPE(StepCounter)
void StepCounter::Reflect(TypeBuilder<StepCounter>&) {}
}  // namespace

// A slow frame (a mass infection in a big horde) catches up at most maximumStepsPerFrame physics
// steps, and the game clock advances only by what they hold, so the next frame has no backlog to make
// it slower still; frames of one step's length run exactly one step each, as headless play does.
TEST_F(SchedulerTest, SlowFramesRunAtMostTheBoundOfStepsAndGameTimeSlows) {
    auto* counter = go->AddComponent<StepCounter>();
    Frames(1);  // Start
    counter->steps = 0;
    const float before = Time::time;
    for (float slow : {0.3f, 0.47f, 1.0f}) {
        const int was = counter->steps;
        engine.Frame(slow);
        EXPECT_EQ(counter->steps - was, Time::maximumStepsPerFrame) << slow;
        EXPECT_LE(Time::deltaTime, Time::maximumStepsPerFrame * Time::fixedDeltaTime + 1e-6f);
    }
    EXPECT_NEAR(Time::time - before, 3 * Time::maximumStepsPerFrame * Time::fixedDeltaTime, 1e-5);
    EXPECT_NEAR(Time::fixedTime, Time::time, 1e-5);  // game time and physics time agree
    const int was = counter->steps;
    Frames(50);
    EXPECT_EQ(counter->steps - was, 50);  // nothing carried over from the slow frames
    // Frames a little slower than a step accumulate and take a second step now and then.
    const int at = counter->steps;
    for (int i = 0; i < 10; ++i) engine.Frame(0.03f);
    EXPECT_EQ(counter->steps - at, 15);
}
