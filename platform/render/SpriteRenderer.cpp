/*
 * Keeps a sprite renderer in the render world's list while it is enabled, and exposes its tint and
 * image name to reflection.
 */
#include "platform/render/SpriteRenderer.h"

#include "platform/core/ReflectionCodecs.h"
#include "platform/render/RenderWorld.h"

namespace platform {

PLATFORM_DEFINE_TYPE(SpriteRenderer)
void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Field("color", &SpriteRenderer::color).Field("sprite", &SpriteRenderer::sprite);
}

SpriteRenderer::~SpriteRenderer() {
    // The list holds raw pointers, so an entry left behind would dangle.
    if (slot_.world) slot_.world->Unregister(this);
}

void SpriteRenderer::OnEnable() {
    if (RenderWorld* w = RenderWorld::Find()) w->Register(this);
}

void SpriteRenderer::OnDisable() {
    if (slot_.world) slot_.world->Unregister(this);
}

}  // namespace platform
