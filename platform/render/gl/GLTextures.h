#pragma once
#include <memory>
#include <string>

namespace platform {

// The GL textures of the content's pictures, by resource name ("UI/Crown" is assets/UI/Crown.png),
// loaded on first use and kept while the cache lives. A picture that is missing or damaged is logged
// once, naming the file and the problem, and reads as no texture (0), so what uses it draws untextured.
//
// Needs a current GL context for its whole life.
class GLTextures {
public:
    GLTextures();
    ~GLTextures();
    GLTextures(const GLTextures&) = delete;
    GLTextures& operator=(const GLTextures&) = delete;

    struct Entry {
        unsigned id = 0;  // GL texture name; 0 when the picture could not be loaded
        int width = 0, height = 0;
    };
    // `repeat`: the texture tiles (scene textures); otherwise it is clamped at its edges (interface).
    const Entry& Get(const std::string& name, bool repeat = false);
    // Drops every texture (the content folder changed).
    void Clear();
    size_t size() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
