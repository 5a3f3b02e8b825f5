/*
 * Turns PNG pictures into mipmapped OpenGL textures on first request and answers later requests
 * from a map. A miss in Get goes through ReadPng to an upload and then into the map, while an
 * unreadable picture ends in an AssetError. The context must be current for loading and for Clear,
 * which the destructor also runs.
 */
#include "platform/render/gl/GLTextures.h"

#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <unordered_map>
#include <vector>

#include "platform/assets/Resources.h"
#include "platform/render/gl/PngReader.h"

namespace platform {

struct GLTextures::Impl {
    std::unordered_map<std::string, Entry> entries;
};

GLTextures::GLTextures() : impl_(std::make_unique<Impl>()) {}
GLTextures::~GLTextures() { Clear(); }

const GLTextures::Entry& GLTextures::Get(const std::string& name, bool repeat) {
    auto it = impl_->entries.find(name);
    // The name alone is the key, so `repeat` counts only on the call that loads the picture.
    if (it != impl_->entries.end()) return it->second;
    Entry e;
    std::vector<uint8_t> rgba;
    std::string error;
    if (ReadPng(Resources::FullPath(name, ".png"), rgba, e.width, e.height, error)) {
        GLuint id = 0;
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e.width, e.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        glBindTexture(GL_TEXTURE_2D, 0);
        e.id = id;
    } else {
        // As the content check refuses it: a picture that cannot be drawn stops the game naming it.
        const std::string file = Resources::FullPath(name, ".png");
        // The path is passed separately, so "a.png: damaged" is cut to "damaged". Nothing was
        // stored, so another Get reads the file again.
        throw AssetError(file, "", error.rfind(file + ": ", 0) == 0 ? error.substr(file.size() + 2) : error);
    }
    // Rehashing does not move map elements, so the returned reference holds until Clear.
    return impl_->entries.emplace(name, e).first->second;
}

void GLTextures::Clear() {
    for (auto& [name, e] : impl_->entries)
        if (e.id) glDeleteTextures(1, &e.id);
    impl_->entries.clear();
}

size_t GLTextures::size() const { return impl_->entries.size(); }

}  // namespace platform
