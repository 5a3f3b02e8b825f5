/*
 * Runs particle systems inside a real engine and checks how many particles they hold, where these
 * are and when they go. Most tests follow one path: MakeSystem builds an inactive object, the test
 * sets the fields it cares about, Start activates it, and RunFor or single frames advance the
 * clock by 0.02 s steps. Expected counts follow from rate times time, scaled by the quality level.
 * The global allocation operators are replaced for the whole program, and the counter they raise
 * lets one test compare the number of allocations before and after simulating.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

#include "platform/render/ParticleSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Instantiate.h"
#include "platform/time/Time.h"
#include "tests/platform/render/RenderTestSupport.h"

// Counts heap allocations so a test can check that simulating allocates nothing.
namespace {
// Atomic because the replaced operators serve the whole program, on whichever thread happens to
// allocate.
std::atomic<long> allocations{0};
}
// Every form that is not aligned is replaced, so that whatever a form allocates, the matching delete
// frees (a sanitizer's allocator checks the pairs).
void* operator new(std::size_t n) {
    ++allocations;
    // malloc(0) may return null, which would look like exhaustion here, while operator new has to
    // return a usable pointer even for zero bytes. Asking for one byte instead keeps null meaning
    // failure only.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array allocation is counted once and not twice.
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    ++allocations;
    // This form reports failure by returning null, so the malloc result is passed on unchecked.
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
// GCC takes free() inside a replaced operator delete for a mismatch with operator new; here it is the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
#pragma GCC diagnostic pop

using namespace platform;

namespace {

class ParticleSystemTest : public render_test::RenderFixture {
protected:
    // A system that only emits what a test asks for, with particles that outlive the test.
    ParticleSystem* MakeSystem(const std::string& name = "Sparks") {
        auto* go = GameObject::Create(name);
        // Switched off before the component is added, so the system does not begin playing with
        // default settings. Bursts at time zero and the checks on bad settings then see the values
        // a test has assigned; Start has to come after those assignments.
        go->SetActive(false);
        auto* ps = go->AddComponent<ParticleSystem>();
        ps->emissionRate = 0;
        ps->startLifetime = 100;
        ps->duration = 100;
        ps->startSpeed = 0;
        ps->shapeRadius = 0;
        return ps;
    }
    static void Start(ParticleSystem* ps) { ps->gameObject()->SetActive(true); }
};

}  // namespace

TEST_F(ParticleSystemTest, EmitsAtTheRateScaledByTheQualityLevel) {
    struct Case {
        int level;
        float rate;
        int expected;
    };
    // Level 2 emits at the full rate, level 1 at half and level 0 at a quarter: 40 per second for
    // one second gives 40, 20 and 10.
    for (const Case c : {Case{2, 10, 10}, Case{2, 40, 40}, Case{0, 40, 10}, Case{1, 40, 20}}) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", rate " + std::to_string(c.rate));
        QualitySettings::SetQualityLevel(c.level);
        ParticleSystem* ps = MakeSystem();
        ps->emissionRate = c.rate;
        Start(ps);
        RunFor(1.0f);
        // At 40 per second a 0.02 s frame earns 0.8 of a particle, so fractions carry over between
        // frames and rounding may push the last one past the end. One particle of slack allows for
        // that.
        EXPECT_NEAR(ps->particleCount(), c.expected, 1);
        engine.scene().DestroyImmediate(ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, ParticlesDieAfterTheirLifetimeAndAOneShotSystemThenStops) {
    ParticleSystem* ps = MakeSystem();
    ps->loop = false;
    ps->duration = 0.1f;
    ps->burstCount = 5;
    ps->startLifetime = 0.5f;
    Start(ps);
    EXPECT_TRUE(ps->isPlaying());
    RunFor(0.4f);
    EXPECT_EQ(ps->particleCount(), 5);
    // Emission ended at 0.1 s, but the system counts as playing until its last particle dies at
    // about 0.5 s.
    EXPECT_FALSE(ps->isEmitting());
    EXPECT_TRUE(ps->isPlaying());
    // The tolerance is just over one 0.02 s frame, as a particle need not age in the frame that
    // emits it.
    for (int i = 0; i < ps->particleCount(); ++i) EXPECT_NEAR(ps->particles()[i].age, 0.4f, 0.021f);
    RunFor(0.2f);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
    EXPECT_FALSE(ps->IsAlive());
}

TEST_F(ParticleSystemTest, PoolCapHoldsAtEveryQualityLevel) {
    for (int level : {2, 0}) {
        SCOPED_TRACE(level);
        QualitySettings::SetQualityLevel(level);
        ParticleSystem* ps = MakeSystem();
        ps->maxParticles = 20;
        ps->emissionRate = 1000;
        ps->burstCount = 50;
        Start(ps);
        RunFor(1.0f);
        // Rate, burst and a direct Emit all push past the limit, so each way of adding particles
        // has to respect it.
        ps->Emit(10);
        EXPECT_EQ(ps->capacity(), 20);
        EXPECT_EQ(ps->particleCount(), level == 2 ? 20 : 5);
        // The quality level scales the live limit, 20 * 0.25 = 5 at level 0, while capacity()
        // stays at the configured 20.
        EXPECT_EQ(ps->effectiveMaxParticles(), level == 2 ? 20 : 5);
        engine.scene().DestroyImmediate(ps->gameObject());
    }
}

TEST_F(ParticleSystemTest, LoopingSystemBurstsAtEachCycleStart) {
    ParticleSystem* ps = MakeSystem();
    ps->duration = 0.5f;
    ps->burstCount = 3;
    Start(ps);
    // This extra frame also puts the clock at 0.02 s, so the following second ends at 1.02 s,
    // clear of the cycle start at 1.0 where rounding could decide whether the third burst fires.
    engine.Frame(0.02f);
    EXPECT_EQ(ps->particleCount(), 3);
    RunFor(1.0f);  // cycles start at 0, 0.5 and 1.0
    EXPECT_EQ(ps->particleCount(), 9);
    EXPECT_LT(ps->time(), 0.5f);

    // A burst scaled down by the quality level keeps at least one particle.
    QualitySettings::SetQualityLevel(0);
    ps->Clear();
    ps->burstCount = 1;
    // Half a second crosses one cycle start. A quarter of a burst of 1 is 0.25, which would vanish
    // if it were simply rounded down.
    RunFor(0.5f);
    EXPECT_EQ(ps->particleCount(), 1);
}

TEST_F(ParticleSystemTest, ParticlesFlyAlongTheEmitterForwardAndFallWithGravity) {
    ParticleSystem* ps = MakeSystem();
    ps->gameObject()->transform()->SetPosition({1, 2, 3});
    ps->gameObject()->transform()->SetEulerAngles({0, 90, 0});  // forward is +x
    ps->shapeAngle = 0;
    ps->startSpeed = 2;
    ps->gravityModifier = 0.5f;
    ps->burstCount = 4;
    ps->startColor = Color::red();
    ps->startSize = 0.3f;
    Start(ps);
    RunFor(1.0f);
    ASSERT_EQ(ps->particleCount(), 4);
    // Frames after the first move each particle: t = 0.98 s of flight.
    const float t = 0.98f, g = 0.5f * 9.81f;
    for (int i = 0; i < 4; ++i) {
        const Particle& p = ps->particles()[i];
        EXPECT_NEAR(p.position.x, 1 + 2 * t, 1e-3f);
        // The fall is 0.5 * 4.905 * 0.98², about 2.355, so y ends near -0.355. Stepping velocity
        // first and then position would be off by roughly 0.05 over these 49 moves, far beyond the
        // tolerance, so the integration must be exact for constant acceleration.
        EXPECT_NEAR(p.position.y, 2 - 0.5f * g * t * t, 1e-3f);
        EXPECT_NEAR(p.position.z, 3, 1e-3f);
        EXPECT_NEAR(p.velocity.y, -g * t, 1e-3f);
        EXPECT_EQ(p.color, Color::red());
        EXPECT_FLOAT_EQ(p.size, 0.3f);
    }

    // A sphere spreads them out within its radius and in every direction.
    ParticleSystem* ball = MakeSystem("Ball");
    ball->shape = ParticleShape::Sphere;
    ball->shapeRadius = 0.5f;
    ball->startSpeed = 1;
    ball->burstCount = 200;
    Start(ball);
    engine.Frame(0.02f);
    ASSERT_EQ(ball->particleCount(), 200);
    Vector3 sum;
    for (int i = 0; i < 200; ++i) {
        const Particle& p = ball->particles()[i];
        // The ball sits at the origin, so the magnitude is the distance from its centre. The extra
        // 0.021 covers one frame of flight at speed 1.
        EXPECT_LE(p.position.Magnitude(), 0.5f + 0.021f);
        EXPECT_NEAR(p.velocity.Magnitude(), 1, 1e-4f);
        sum += p.velocity;
    }
    // Unit velocities in random directions nearly cancel: the mean of 200 is typically about 0.07
    // long. Particles sharing one direction would give a length near 1.
    EXPECT_LT((sum / 200).Magnitude(), 0.25f);
}

TEST_F(ParticleSystemTest, StopClearPlayAndDeactivation) {
    ParticleSystem* ps = MakeSystem();
    ps->emissionRate = 50;
    Start(ps);
    RunFor(0.2f);
    int before = ps->particleCount();
    EXPECT_NEAR(before, 10, 1);

    ps->Play();  // already playing: no restart
    // A restart would have put the clock back to 0 instead of leaving it near 0.2.
    EXPECT_GT(ps->time(), 0.1f);

    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    RunFor(0.2f);
    EXPECT_EQ(ps->particleCount(), before);  // no more emitted, the others live on
    EXPECT_TRUE(ps->IsAlive());
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);

    ps->Play();
    RunFor(0.2f);
    EXPECT_NEAR(ps->particleCount(), 10, 1);

    // Time standing still holds everything.
    Time::timeScale = 0;
    int held = ps->particleCount();
    float age = ps->particles()[0].age;
    RunFor(0.2f);
    EXPECT_EQ(ps->particleCount(), held);
    EXPECT_EQ(ps->particles()[0].age, age);
    // Static state that the fixture's own code does not reset, so it is put back here.
    Time::timeScale = 1;

    // Hiding the object clears the effect; showing it again replays it from the start.
    ps->gameObject()->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isRegistered());
    ps->gameObject()->SetActive(true);
    EXPECT_TRUE(ps->isPlaying());
    // Exactly zero, because no frame has run since the object was shown again.
    EXPECT_EQ(ps->time(), 0);
}

TEST_F(ParticleSystemTest, CopyStartsEmptyAndPlaysOnItsOwn) {
    ParticleSystem* ps = MakeSystem();
    ps->emissionRate = 50;
    ps->maxParticles = 64;
    Start(ps);
    RunFor(0.2f);
    auto* copy = Instantiate(*ps);
    EXPECT_EQ(copy->particleCount(), 0);
    EXPECT_EQ(copy->maxParticles, 64);
    EXPECT_TRUE(copy->isPlaying());
    EXPECT_TRUE(copy->isRegistered());
    // Both run for the same 0.2 s, but the original already had about 10 particles, hence 10
    // against 20. The limit of 64 stays out of the way.
    RunFor(0.2f);
    EXPECT_NEAR(copy->particleCount(), 10, 1);
    EXPECT_NEAR(ps->particleCount(), 20, 1);
}

TEST_F(ParticleSystemTest, SimulatingAllocatesNothing) {
    ParticleSystem* ps = MakeSystem();
    ps->emissionRate = 500;
    ps->burstCount = 20;
    ps->duration = 0.3f;
    ps->startLifetime = 0.25f;
    ps->maxParticles = 100;
    Start(ps);
    // Calling the world directly leaves the rest of an engine frame out of the count. This first
    // step comes before the baseline so that anything allocated on first use is not held against
    // the steady state.
    world->SimulateParticles(0.02f);
    long before = allocations.load();
    // Four seconds span about 13 cycles of 0.3 s, with bursts and deaths throughout. At 500 per
    // second and 0.25 s of life some 125 particles would be alive, so the limit of 100 is
    // exercised too.
    for (int i = 0; i < 200; ++i) world->SimulateParticles(0.02f);
    EXPECT_EQ(allocations.load(), before);
    EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(ParticleSystemTest, BadSettingsAreReportedAndStaySafe) {
    ParticleSystem* ps = MakeSystem("Broken");
    ps->duration = 0;
    ps->startLifetime = -1;
    ps->emissionRate = 10;
    Start(ps);
    // No frame has run yet: the settings are checked on activation, and the message names the
    // object.
    EXPECT_TRUE(errors.Contains("ParticleSystem on Broken", "duration must be > 0"));
    EXPECT_TRUE(errors.Contains("ParticleSystem on Broken", "startLifetime must be > 0"));
    RunFor(0.1f);  // finishes: neither spins on the empty cycle nor keeps immortal particles
    // Ten per second for 0.1 s earns at most one particle, which may or may not be present.
    EXPECT_LE(ps->particleCount(), 1);
}
