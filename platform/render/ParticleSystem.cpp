/*
 * Simulates a particle effect over a fixed pool whose first count_ entries are the live particles.
 * Play resets the clock, seeds the generator and queues a burst; the particles themselves appear
 * in the next Simulate with a positive step. Simulate first ages, retires and moves what is live,
 * then turns elapsed time into a number of new particles, which Spawn places after the live ones.
 * Emit reaches Spawn directly, without the clock. Settings are public and can change between
 * calls, so the pool is resized on entry and values are clamped where they are used.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/Log.h"
#include "platform/core/Mathf.h"
#include "platform/core/ReflectionCodecs.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/RenderWorld.h"
#include "platform/scene/GameObject.h"

namespace platform {

PLATFORM_DEFINE_TYPE(ParticleSystem)
void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
    t.Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("duration", &ParticleSystem::duration)
        .Field("loop", &ParticleSystem::loop)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("startSpeed", &ParticleSystem::startSpeed)
        .Field("startSize", &ParticleSystem::startSize)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("shape", &ParticleSystem::shape)
        .Field("shapeAngle", &ParticleSystem::shapeAngle)
        .Field("shapeRadius", &ParticleSystem::shapeRadius)
        .Property("isPlaying", &ParticleSystem::isPlaying)
        .Property("particleCount", &ParticleSystem::particleCount)
        .Method("Play", &ParticleSystem::Play)
        .Method("Clear", &ParticleSystem::Clear);
}

namespace {
// Guards for values set out of range: the simulation stays finite whatever the fields say (Play logs
// the bad values).
constexpr float kMinDuration = 0.001f;
constexpr float kMinLifetime = 0.001f;

// How many of `n` particles the quality level keeps: rounded up, so a small effect keeps at least one.
int Scaled(int n, float multiplier) {
    // The negated test also turns away NaN.
    if (n <= 0 || !(multiplier > 0)) return 0;
    // The small subtraction absorbs float error: 10 particles at 0.1f come to slightly over 1,
    // which would round up to 2. A real fraction still rounds up, so 3 at 0.5 gives 2.
    double scaled = std::ceil(static_cast<double>(n) * multiplier - 1e-4);
    // Converting a double beyond int's range is undefined, so it is capped first.
    return scaled >= 2147483647.0 ? 2147483647 : static_cast<int>(scaled);
}
}  // namespace

ParticleSystem::ParticleSystem(const ParticleSystem& o)
    : Behaviour(o),
      playOnAwake(o.playOnAwake),
      duration(o.duration),
      loop(o.loop),
      emissionRate(o.emissionRate),
      burstCount(o.burstCount),
      startLifetime(o.startLifetime),
      startSpeed(o.startSpeed),
      startSize(o.startSize),
      startColor(o.startColor),
      maxParticles(o.maxParticles),
      gravityModifier(o.gravityModifier),
      shape(o.shape),
      shapeAngle(o.shapeAngle),
      shapeRadius(o.shapeRadius) {}

ParticleSystem::~ParticleSystem() {
    if (slot_.world) slot_.world->Unregister(this);
}

void ParticleSystem::OnEnable() {
    if (RenderWorld* w = RenderWorld::Find()) w->Register(this);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    // A hidden effect leaves nothing behind; enabling it again starts afresh.
    Stop(true);
    if (slot_.world) slot_.world->Unregister(this);
}

std::string ParticleSystem::Where() const {
    return "ParticleSystem on " + (gameObject() ? transform()->GetPath() : std::string("(detached)"));
}

// Only reports. Play carries on with bad values, which the simulation clamps.
void ParticleSystem::Validate() {
    for (const auto& [field, problem] : BadSettings()) Log::Error(Where() + ": " + field + " " + problem);
}

void ParticleSystem::CheckAsset(AssetCheck& check) const {
    for (const auto& [field, problem] : BadSettings()) check.Error("." + field, problem);
}

std::vector<std::pair<std::string, std::string>> ParticleSystem::BadSettings() const {
    std::vector<std::pair<std::string, std::string>> out;
    auto bad = [&](const char* field, const char* rule, double value) {
        out.emplace_back(field, std::string("must be ") + rule + ", got " + std::to_string(value));
    };
    // Float rules are written as negated comparisons so that NaN, which fails every comparison, is
    // reported as well. A shapeAngle of 120 yields "must be in [0, 90], got 120.000000".
    if (!(duration > 0)) bad("duration", "> 0", duration);
    if (!(emissionRate >= 0)) bad("emissionRate", ">= 0", emissionRate);
    if (burstCount < 0) bad("burstCount", ">= 0", burstCount);
    if (!(startLifetime > 0)) bad("startLifetime", "> 0", startLifetime);
    if (!(startSize >= 0)) bad("startSize", ">= 0", startSize);
    if (maxParticles < 0) bad("maxParticles", ">= 0", maxParticles);
    if (!(shapeAngle >= 0 && shapeAngle <= 90)) bad("shapeAngle", "in [0, 90]", shapeAngle);
    if (!(shapeRadius >= 0)) bad("shapeRadius", ">= 0", shapeRadius);
    return out;
}

void ParticleSystem::EnsurePool() {
    // A negative cap becomes 0 before the cast; as size_t it would be enormous.
    size_t target = static_cast<size_t>(std::max(0, maxParticles));
    if (pool_.size() == target) return;
    pool_.resize(target);
    // Shrinking cuts off the tail: 250 live particles with a new cap of 100 leave the first 100.
    count_ = std::min(count_, static_cast<int>(target));
}

int ParticleSystem::effectiveMaxParticles() const {
    int cap = std::max(0, maxParticles);
    // A multiplier above 1 cannot lift the cap past the pool: 1000 at 0.5 gives 500, at 2 it stays
    // 1000.
    return std::min(cap, Scaled(cap, QualitySettings::particleMultiplier()));
}

void ParticleSystem::Play() {
    // Both flags matter: a one-shot whose last particles are still flying is playing but no longer
    // emitting, and may start again. Those particles are kept.
    if (playing_ && emitting_) return;
    Validate();
    EnsurePool();
    // Each play draws a fresh, repeatable sequence: seeded from the object and the play count, so
    // effects never consume the game's own random sequence (which must not depend on the quality level).
    uint32_t seed = static_cast<uint32_t>(GetInstanceID()) * 0x9E3779B9u + (++plays_) * 0x85EBCA6Bu;
    seed ^= seed >> 16;
    // Zero must not be used as a seed, because xorshift would return zero forever.
    rng_ = seed ? seed : 0x6D2B79F5u;
    playing_ = emitting_ = true;
    time_ = 0;
    emitDebt_ = 0;
    pendingBursts_ = 1;
}

// Without `clear`, isPlaying() turns false at once, yet Simulate keeps moving the remaining
// particles because that loop ignores the flags.
void ParticleSystem::Stop(bool clear) {
    playing_ = emitting_ = false;
    pendingBursts_ = 0;
    emitDebt_ = 0;
    if (clear) Clear();
}

void ParticleSystem::Clear() { count_ = 0; }

void ParticleSystem::Emit(int count) {
    EnsurePool();
    // Emit may come before any Play, when the generator is still unseeded; the final OR guarantees
    // a nonzero state.
    if (rng_ == 0) rng_ = static_cast<uint32_t>(GetInstanceID()) * 0x9E3779B9u | 1u;
    Spawn(Scaled(count, QualitySettings::particleMultiplier()));
}

uint32_t ParticleSystem::NextRandom() {
    // xorshift32: small, fast and good enough for where sparks fly.
    uint32_t x = rng_;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return rng_ = x;
}

void ParticleSystem::Spawn(int requested) {
    // Negative when the quality level has dropped below the live count. Nothing is spawned then,
    // and the surplus particles die naturally.
    int room = effectiveMaxParticles() - count_;
    int n = std::min(requested, std::min(room, static_cast<int>(pool_.size()) - count_));
    if (n <= 0) return;
    const Transform* t = transform();
    Vector3 origin = t ? t->position() : Vector3::zero();
    Quaternion rot = t ? t->rotation() : Quaternion::identity();
    Vector3 right = rot * Vector3::right(), up = rot * Vector3::up(), forward = rot * Vector3::forward();
    float radius = std::max(0.0f, shapeRadius);
    float cosMax = std::cos(Mathf::Clamp(shapeAngle, 0.0f, 90.0f) * Mathf::Deg2Rad);
    float lifetime = std::max(kMinLifetime, startLifetime);
    for (int k = 0; k < n; ++k) {
        Particle& p = pool_[static_cast<size_t>(count_++)];
        float phi = RandomValue() * 2.0f * Mathf::PI;
        Vector3 dir, offset;
        if (shape == ParticleShape::Cone) {
            // Uniform over the cone's cap of directions, from a uniform point of the base disc.
            float cosT = 1.0f - RandomValue() * (1.0f - cosMax);
            // Rounding can push the difference just below zero, and its root would be NaN.
            float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
            dir = right * (sinT * std::cos(phi)) + up * (sinT * std::sin(phi)) + forward * cosT;
            // The square root spreads points evenly by area; a plain random radius would crowd the
            // centre.
            float r = radius * std::sqrt(RandomValue());
            float psi = RandomValue() * 2.0f * Mathf::PI;
            offset = right * (r * std::cos(psi)) + up * (r * std::sin(psi));
        } else {
            // Covers the whole sphere evenly. The object's rotation is left out, since a ball
            // looks the same from any side.
            float cosT = 1.0f - 2.0f * RandomValue();
            float sinT = std::sqrt(std::max(0.0f, 1.0f - cosT * cosT));
            dir = Vector3{sinT * std::cos(phi), sinT * std::sin(phi), cosT};
            // The cube root evens out by volume: a draw of 0.125 lands at half the radius, which
            // encloses an eighth of the ball.
            offset = dir * (radius * std::cbrt(RandomValue()));
        }
        p.position = origin + offset;
        p.velocity = dir * startSpeed;
        p.color = startColor;
        p.size = std::max(0.0f, startSize);
        p.age = 0;
        // Fixed at birth, so later changes to startLifetime do not touch live particles.
        p.lifetime = lifetime;
    }
}

void ParticleSystem::Simulate(float dt) {
    if (!(dt > 0)) return;  // paused game time: everything holds still
    EnsurePool();

    // Age, retire and move the live particles. The dead one's slot takes the last live particle.
    const Vector3 dv{0, kGravity * gravityModifier * dt, 0};
    for (int i = 0; i < count_;) {
        Particle& p = pool_[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // The index stays put, because the particle moved into this slot has not been aged
            // yet. Particle order is therefore not stable.
            p = pool_[static_cast<size_t>(--count_)];
            continue;
        }
        // Average of the old and new velocity: exact under constant gravity at any frame rate.
        Vector3 before = p.velocity;
        p.velocity += dv;
        // From rest with gravityModifier 1 and dt 0.1, velocity becomes -0.981 and the fall is
        // 0.04905, which equals half g t squared.
        p.position += (before + p.velocity) * (0.5f * dt);
        ++i;
    }

    if (emitting_) {
        const float cycle = std::max(kMinDuration, duration);
        float emitTime = dt;
        time_ += dt;
        if (loop) {
            if (time_ >= cycle) {
                // Each cycle that begins within this step brings its burst.
                double cycles = std::floor(time_ / cycle);
                // With a cycle of 5, a time of 4.9 and a step of 0.2, one cycle has begun and the
                // clock continues at 0.1.
                time_ -= static_cast<float>(cycles * cycle);
                pendingBursts_ += static_cast<int>(std::min(cycles, 1000.0));
            }
        } else if (time_ >= cycle) {
            // Only the part of the step before the end emits: for the same numbers, 0.1 of the 0.2
            // seconds. The maximum covers a duration shortened while running.
            emitTime = std::max(0.0f, dt - (time_ - cycle));
            time_ = cycle;
            emitting_ = false;
        }
        const float multiplier = QualitySettings::particleMultiplier();
        // The fraction carries over between steps: rate 10 at 0.016 seconds adds 0.16, so the
        // seventh step reaches 1.12, emits one and keeps 0.12. Rounding each step through Scaled
        // would emit far too many.
        emitDebt_ += std::max(0.0f, emissionRate) * std::max(0.0f, multiplier) * emitTime;
        // A hair of tolerance so that a rate that divides the frame time evenly emits on the dot.
        double whole = std::floor(emitDebt_ + 1e-6);
        // Whole particles are written off even if Spawn finds no room, so a full pool does not
        // save up a later flood. The maximum catches the tolerance taking slightly more than was
        // owed.
        emitDebt_ = std::max(0.0, emitDebt_ - whole);
        // Summed in 64 bits because bursts times count can exceed an int; the total is clamped
        // when passed on.
        long long due = static_cast<long long>(std::min(whole, 1e9)) +
                        static_cast<long long>(pendingBursts_) * Scaled(burstCount, multiplier);
        pendingBursts_ = 0;
        Spawn(static_cast<int>(std::min<long long>(due, 2147483647)));
    }
    // Checked after spawning, so particles born in a one-shot's final step keep it playing until
    // they die.
    if (playing_ && !emitting_ && count_ == 0) playing_ = false;
}

}  // namespace platform
