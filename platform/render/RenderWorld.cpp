/*
 * Keeps flat lists of component pointers it does not own, while each component's slot holds the
 * world and index leading back to its entry. Add and Remove keep the two in step, so finding an
 * entry needs no search. InstallRender fills the lists once from the scene, and EndFrame steps the
 * listed particle systems by the frame's delta time.
 */
#include "platform/render/RenderWorld.h"

#include <algorithm>

#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/time/Time.h"

namespace platform {

RenderWorld::RenderWorld() {
    // Room for a busy level up front; the lists only grow past this when a level needs more.
    meshRenderers_.reserve(1024);
    spriteRenderers_.reserve(256);
    cameras_.reserve(4);
    particleSystems_.reserve(256);
}

template <class T>
void RenderWorld::Release(std::vector<T*>& list) {
    // A component may outlive the world; an empty slot stops it from later unregistering through a
    // dangling pointer.
    for (T* item : list) item->slot_.Clear();
    list.clear();
}

RenderWorld::~RenderWorld() {
    Release(meshRenderers_);
    Release(spriteRenderers_);
    Release(cameras_);
    Release(particleSystems_);
}

RenderWorld* RenderWorld::Find() {
    Engine* e = Engine::Current();
    return e ? e->GetSystem<RenderWorld>() : nullptr;
}

template <class T>
void RenderWorld::Add(std::vector<T*>& list, T* item) {
    // A slot can describe one entry only, so a component already listed in this or another world
    // stays where it is.
    if (item->slot_.world) return;
    item->slot_.world = this;
    item->slot_.index = static_cast<int>(list.size());
    list.push_back(item);
}

template <class T>
void RenderWorld::Remove(std::vector<T*>& list, T* item, bool keepOrder) {
    if (item->slot_.world != this) return;
    size_t i = static_cast<size_t>(item->slot_.index);
    if (keepOrder) {
        list.erase(list.begin() + static_cast<long>(i));
        // Everything after the gap has moved down one: removing index 1 of 4 renumbers the old 2
        // and 3 to 1 and 2.
        for (size_t k = i; k < list.size(); ++k) list[k]->slot_.index = static_cast<int>(k);
    } else {
        // The last entry fills the gap, so nothing else moves: removing index 1 of 5 puts entry 4
        // at index 1 and leaves four.
        list[i] = list.back();
        list[i]->slot_.index = static_cast<int>(i);
        list.pop_back();
    }
    // This comes last because, when the item is itself the final entry, the swap has just written
    // an index into its slot.
    item->slot_.Clear();
}

void RenderWorld::Register(MeshRenderer* r) { Add(meshRenderers_, r); }
void RenderWorld::Unregister(MeshRenderer* r) { Remove(meshRenderers_, r, false); }
void RenderWorld::Register(SpriteRenderer* r) { Add(spriteRenderers_, r); }
void RenderWorld::Unregister(SpriteRenderer* r) { Remove(spriteRenderers_, r, false); }
void RenderWorld::Register(Camera* c) { Add(cameras_, c); }
void RenderWorld::Unregister(Camera* c) { Remove(cameras_, c, true); }
void RenderWorld::Register(ParticleSystem* p) { Add(particleSystems_, p); }
void RenderWorld::Unregister(ParticleSystem* p) { Remove(particleSystems_, p, false); }

void RenderWorld::RegisterExisting(const Scene& scene) {
    for (Behaviour* b : scene.behaviours()) {
        if (!b || !b->isActiveAndEnabled()) continue;
        if (auto* m = dynamic_cast<MeshRenderer*>(b))
            Register(m);
        else if (auto* s = dynamic_cast<SpriteRenderer*>(b))
            Register(s);
        else if (auto* c = dynamic_cast<Camera*>(b))
            Register(c);
        else if (auto* p = dynamic_cast<ParticleSystem*>(b))
            Register(p);
    }
}

void RenderWorld::EndFrame() { SimulateParticles(Time::deltaTime); }

void RenderWorld::SimulateParticles(float dt) {
    // Simulate must not register or unregister particle systems, since changing the vector here
    // could invalidate the loop's iterators.
    for (ParticleSystem* p : particleSystems_) p->Simulate(dt);
}

RenderWorld& InstallRender(Engine& engine) {
    // Make sure the asset reader knows every render type by name, however the program was linked.
    for (const TypeInfo* type : {&Material::StaticType(), &MeshRenderer::StaticType(), &SpriteRenderer::StaticType(),
                                 &Camera::StaticType(), &ParticleSystem::StaticType()})
        TypeRegistry::Add(*type);
    if (RenderWorld* existing = engine.GetSystem<RenderWorld>()) return *existing;
    auto* world = static_cast<RenderWorld*>(engine.AddSystem(std::make_unique<RenderWorld>()));
    // Components enabled before the world existed had nothing to register with, so they are
    // gathered now.
    world->RegisterExisting(engine.scene());
    return *world;
}

}  // namespace platform
