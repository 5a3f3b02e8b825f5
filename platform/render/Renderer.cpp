#include "platform/render/Renderer.h"

#include "platform/core/ReflectionCodecs.h"

namespace platform {

// `enabled` comes from Behaviour; the kinds of renderer add what they draw.
PLATFORM_DEFINE_TYPE(Renderer)
void Renderer::Reflect(TypeBuilder<Renderer>&) {}

}  // namespace platform
