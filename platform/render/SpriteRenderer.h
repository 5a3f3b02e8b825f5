#pragma once
#include <string>

#include "platform/core/Color.h"
#include "platform/render/Renderer.h"

namespace platform {

// Draws a sprite (a named image) at the object's placement, tinted by `color`.
class SpriteRenderer : public Renderer {
    PLATFORM_REFLECT(SpriteRenderer, Renderer)
public:
    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer&) = default;
    ~SpriteRenderer() override;

    Color color = Color::white();
    std::string sprite;  // sprite resource name; empty draws nothing

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace platform
