#pragma once
#include <memory>

namespace platform {

class RenderWorld;
class GLTextures;

// What the last drawn frame held, for the frame-time overlay and benchmarks.
struct RenderStats {
    int meshes = 0;         // mesh renderers drawn (opaque and faded)
    int culled = 0;         // mesh renderers left out: nothing of them in view
    int transparent = 0;    // of which faded (material alpha below 1), drawn back to front
    int shadows = 0;        // shadow casters drawn (planar shadow pieces or blobs)
    int sprites = 0;
    int particles = 0;      // particle billboards
    int drawCalls = 0;
    int renderWidth = 0;    // size of the scene image (screen size times the quality level's scale)
    int renderHeight = 0;
    double cpuMilliseconds = 0;      // time spent in Render
    double collectMilliseconds = 0;  // of which gathering what to draw (before any GL call)
};

// Draws the render world with OpenGL 3.3 core (shaders written so they also compile as GLES 3.0):
// the camera's sky, if it has one, then every mesh renderer as its lit primitive in its effective colour
// (times its material's main texture, projected from the world along each face's axis) (faded ones blended back to front),
// sprites and particles as camera-facing billboards, shadows on the ground under whatever stands on it,
// seen from the main camera. The quality level sets the resolution scale of the scene image and
// whether planar shadows are drawn (blobs otherwise).
//
// Needs a current GL context for its whole life. All buffers are sized up front and grow only when a
// frame holds more than any before, so a steady frame allocates nothing.
class GLRenderer {
public:
    GLRenderer();
    ~GLRenderer();
    GLRenderer(const GLRenderer&) = delete;
    GLRenderer& operator=(const GLRenderer&) = delete;

    // Compiles shaders and builds the primitive meshes. False with `error` set on failure.
    bool Init(std::string& error);
    // Draws `world` into the default framebuffer of size width x height (pixels).
    void Render(const RenderWorld& world, int width, int height);

    const RenderStats& stats() const { return stats_; }
    // The pictures loaded for materials' textures; the interface draws its images from the same cache.
    GLTextures& textures();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    RenderStats stats_;
};

}  // namespace platform
