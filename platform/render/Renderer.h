#pragma once
#include "platform/render/RenderSlot.h"
#include "platform/scene/Behaviour.h"

namespace platform {

// Base of the components that put something on screen (meshes, sprites). `enabled` (from Behaviour)
// switches drawing; a renderer is drawn while it is enabled on an active object.
class Renderer : public Behaviour {
    PLATFORM_REFLECT(Renderer, Behaviour)
public:
    // Registered in the render world: enabled on an active object of the live scene.
    bool isRegistered() const { return slot_.registered(); }

protected:
    Renderer() = default;
    Renderer(const Renderer& o) = default;

    friend class RenderWorld;
    RenderSlot slot_;
};

}  // namespace platform
