#pragma once

namespace platform {

class RenderWorld;

// A component's entry in the render world's lists. A copied component is not in any list yet, so a
// copy of a slot comes out empty; the copy registers itself when it is enabled.
struct RenderSlot {
    RenderWorld* world = nullptr;
    int index = -1;

    RenderSlot() = default;
    RenderSlot(const RenderSlot&) {}
    RenderSlot& operator=(const RenderSlot&) { return *this; }
    bool registered() const { return world != nullptr; }
    void Clear() {
        world = nullptr;
        index = -1;
    }
};

}  // namespace platform
