/*
 * Checks the image, opens the file and lets libpng encode the rows directly from the caller's
 * pixels. The file and both libpng structs are released by hand on each way out, so a new early
 * return must do the same.
 */
#include "platform/render/gl/PngWriter.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

bool WritePng(const std::string& file, const uint8_t* rgba, int width, int height, std::string& error) {
    // Tested before fopen, which would truncate an existing file.
    if (width <= 0 || height <= 0 || !rgba) {
        error = "cannot write " + file + ": empty image (" + std::to_string(width) + "x" + std::to_string(height) + ")";
        return false;
    }
    FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "cannot write " + file + ": out of memory";
        return false;
    }
    // Allocated before setjmp, so an encoder error jumping back leaves the vector intact to be
    // destroyed normally.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        error = "cannot write " + file + ": the PNG encoder failed (disk full?)";
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Rows are packed without padding: at width 100, row 3 starts at byte 1200. The cast only
    // satisfies libpng's pointer type; the pixels are not modified.
    for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = const_cast<png_bytep>(rgba + static_cast<size_t>(y) * width * 4);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    // Closing flushes what stdio still buffers, so a full disk may show up only here, after the
    // encoder has succeeded.
    if (std::fclose(f) != 0) {
        error = "cannot write " + file + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace platform
