#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Vector3.h"
#include "platform/render/RenderSlot.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// One live particle, in world space. A drawing backend draws it as a camera-facing square of side
// `size`, tinted `color`, fading as `age` nears `lifetime` if it wants to.
struct Particle {
    Vector3 position;
    Vector3 velocity;
    Color color;
    float size = 1;
    float age = 0;       // seconds since it was emitted
    float lifetime = 1;  // it dies when age reaches this
};

// Where new particles start and which way they fly.
enum class ParticleShape {
    Cone,    // from a disc of `shapeRadius` facing the object's forward, within `shapeAngle` degrees of it
    Sphere,  // from inside a ball of `shapeRadius`, outward in every direction
};

template <>
struct EnumNames<ParticleShape> {
    static constexpr bool defined = true;
    static constexpr const char* names[] = {"Cone", "Sphere"};
};

// Emits and simulates particles (sparks, blood, smoke) in world space.
//
// A cycle lasts `duration` seconds: a burst of `burstCount` particles at its start, then
// `emissionRate` per second. A looping system starts the next cycle, another stops emitting after
// one; either way the particles already out live their lifetime, falling under `gravityModifier`
// times gravity. Live particles sit in a pool of `maxParticles` slots allocated up front, so running
// a system never allocates. The current quality level scales emission and the cap
// (QualitySettings::particleMultiplier). The render world advances every enabled system once a frame.
class ParticleSystem : public Behaviour {
    PLATFORM_REFLECT(ParticleSystem, Behaviour)
public:
    ParticleSystem() = default;
    // A copy has the settings and none of the particles; it plays on enable if playOnAwake says so.
    ParticleSystem(const ParticleSystem& o);
    ~ParticleSystem() override;

    bool playOnAwake = true;
    float duration = 5;  // seconds per cycle, > 0
    bool loop = true;
    float emissionRate = 10;  // particles per second, >= 0
    int burstCount = 0;       // particles at the start of each cycle, >= 0
    float startLifetime = 5;  // seconds, > 0
    float startSpeed = 5;     // world units per second
    float startSize = 1;      // >= 0
    Color startColor = Color::white();
    int maxParticles = 1000;  // >= 0
    float gravityModifier = 0;
    ParticleShape shape = ParticleShape::Cone;
    float shapeAngle = 25;  // cone half-angle in degrees, in [0, 90]
    float shapeRadius = 1;  // >= 0

    static constexpr float kGravity = -9.81f;  // world gravity along y, scaled by gravityModifier

    void OnEnable() override;
    void OnDisable() override;
    // Refuses the settings the effect could not play with (the same rules Play logs at run time).
    void CheckAsset(AssetCheck& check) const override;

    // Starts a new cycle (time 0, with its burst) unless it is already emitting.
    void Play();
    // Stops emitting; with `clear` also removes the live particles, otherwise they live out their lifetime.
    void Stop(bool clear = false);
    // Removes the live particles (emission goes on if playing).
    void Clear();
    // Emits `count` particles now (scaled by the quality level, at least one for a positive count
    // while the level allows any), whether or not the system plays.
    void Emit(int count);
    // Advances the system by dt seconds: ages, moves and retires particles, then emits.
    void Simulate(float dt);

    // Playing from Play until it is stopped, or until a one-shot cycle has ended and its last particle died.
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    // Emitting or with live particles.
    bool IsAlive() const { return emitting_ || count_ > 0; }
    int particleCount() const { return count_; }
    // Seconds into the current cycle.
    float time() const { return time_; }
    // The live particles: particles()[0 .. particleCount()).
    const Particle* particles() const { return pool_.data(); }
    // The pool's size (the cap before the quality level applies).
    int capacity() const { return static_cast<int>(pool_.size()); }
    // The cap in force: maxParticles scaled by the quality level.
    int effectiveMaxParticles() const;
    bool isRegistered() const { return slot_.registered(); }

private:
    friend class RenderWorld;
    void EnsurePool();
    void Validate();
    // Each setting the effect cannot play with: the field and what is wrong with it.
    std::vector<std::pair<std::string, std::string>> BadSettings() const;
    void Spawn(int count);
    uint32_t NextRandom();
    float RandomValue() { return static_cast<float>(NextRandom() >> 8) * (1.0f / 16777216.0f); }  // [0, 1)
    std::string Where() const;

    RenderSlot slot_;
    std::vector<Particle> pool_;  // live ones first
    int count_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    int pendingBursts_ = 0;
    float time_ = 0;
    double emitDebt_ = 0;  // fractional particles owed to the rate
    uint32_t rng_ = 0;
    uint32_t plays_ = 0;
};

}  // namespace platform
