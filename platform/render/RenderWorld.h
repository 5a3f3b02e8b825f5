#pragma once
#include <vector>

#include "platform/scene/Engine.h"

namespace platform {

class Camera;
class MeshRenderer;
class ParticleSystem;
class SpriteRenderer;

// Everything there is to draw: every enabled renderer, camera and particle system of the live scene,
// kept in flat lists that a drawing backend walks each frame without allocating. Components enter
// the lists when they are enabled (on an active object) and leave when disabled or destroyed.
// Each frame, after LateUpdate (so emitters have their final placement), it advances the particles.
class RenderWorld : public EngineSystem {
public:
    RenderWorld();
    ~RenderWorld() override;  // leaves every registered component unregistered
    RenderWorld(const RenderWorld&) = delete;

    // The render world of the current engine, or null when InstallRender was not called.
    static RenderWorld* Find();

    int order() const override { return 1000; }  // last: particles follow everything that moved
    void EndFrame() override;
    // Advances every registered particle system by dt seconds of game time.
    void SimulateParticles(float dt);

    const std::vector<MeshRenderer*>& meshRenderers() const { return meshRenderers_; }
    const std::vector<SpriteRenderer*>& spriteRenderers() const { return spriteRenderers_; }
    // In the order they were enabled (Camera::main takes the first tagged one).
    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<ParticleSystem*>& particleSystems() const { return particleSystems_; }

    // Called by the components themselves; registering twice or unregistering an absent one does nothing.
    void Register(MeshRenderer* r);
    void Unregister(MeshRenderer* r);
    void Register(SpriteRenderer* r);
    void Unregister(SpriteRenderer* r);
    void Register(Camera* c);
    void Unregister(Camera* c);
    void Register(ParticleSystem* p);
    void Unregister(ParticleSystem* p);

    // Registers the enabled components already in `scene` (for a world installed after objects were built).
    void RegisterExisting(const Scene& scene);

private:
    template <class T>
    void Add(std::vector<T*>& list, T* item);
    template <class T>
    void Remove(std::vector<T*>& list, T* item, bool keepOrder);
    template <class T>
    void Release(std::vector<T*>& list);

    std::vector<MeshRenderer*> meshRenderers_;
    std::vector<SpriteRenderer*> spriteRenderers_;
    std::vector<Camera*> cameras_;
    std::vector<ParticleSystem*> particleSystems_;
};

// Adds the render world to the engine (once; a second call returns the one installed) and registers
// the enabled components the scene already holds.
RenderWorld& InstallRender(Engine& engine);

}  // namespace platform
