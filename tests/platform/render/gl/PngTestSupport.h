#pragma once
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace gl_test {

// A decoded PNG, always as 8-bit RGBA; width 0 when the file is missing or not a valid PNG.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

inline Image ReadPng(const std::string& file) {
    Image img;
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, file.c_str())) return img;
    p.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> buf(PNG_IMAGE_SIZE(p));
    if (!png_image_finish_read(&p, nullptr, buf.data(), 0, nullptr)) return img;
    img.width = static_cast<int>(p.width), img.height = static_cast<int>(p.height);
    img.rgba = std::move(buf);
    return img;
}

}  // namespace gl_test
