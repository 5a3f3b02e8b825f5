/*
 * Decodes a PNG held in memory into tightly packed 8-bit RGBA through libpng. ReadPng loads the
 * whole file, checks the signature, then lets libpng pull the rest through ReadBytes. A libpng
 * error stores its text in ReadState and jumps back to the setjmp in ReadPng, so success and
 * failure share one cleanup.
 */
#include "platform/render/gl/PngReader.h"

#include <png.h>

#include <cstring>

#include "platform/assets/ContentFile.h"
#include "platform/core/Reflection.h"

namespace platform {

namespace {
// Pictures are interface art and tiling textures; anything larger is a mistake in the content.
constexpr png_uint_32 kMaxSide = 4096;

struct ReadState {
    std::string message;
};

void OnPngError(png_structp png, png_const_charp msg) {
    auto* st = static_cast<ReadState*>(png_get_error_ptr(png));
    if (st) st->message = msg ? msg : "unknown libpng error";
    // libpng does not allow an error handler to return; this lands in ReadPng's setjmp branch with
    // a nonzero value.
    png_longjmp(png, 1);
}
void OnPngWarning(png_structp, png_const_charp) {}

// libpng reads from the bytes already in memory.
struct Bytes {
    const std::string& data;
    // Starts past the 8 signature bytes, which ReadPng has already checked; png_set_sig_bytes
    // tells libpng the same.
    size_t at = 8;
};
void ReadBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* in = static_cast<Bytes*>(png_get_io_ptr(png));
    // `at` starts at 8 in data of at least 8 bytes and never passes the end, so the subtraction
    // cannot wrap.
    if (length > in->data.size() - in->at) png_error(png, "the file ends inside the picture");
    std::memcpy(out, in->data.data() + in->at, length);
    in->at += length;
}
}  // namespace

bool ReadPng(const std::string& file, std::vector<uint8_t>& rgba, int& width, int& height, std::string& error) {
    // Through the content's reader: a FIFO or a device in place of a picture is refused, never waited on.
    std::string data;
    try {
        data = ReadContentFile(file);
    } catch (const AssetError& e) {
        error = file + ": cannot open: " + e.problem;
        return false;
    }
    if (data.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(data.data()), 0, 8) != 0) {
        error = file + ": not a PNG file";
        return false;
    }
    ReadState st;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, OnPngError, OnPngWarning);
    if (!png) {
        error = file + ": out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> rows;
    // volatile: read after a longjmp from libpng.
    volatile bool ok = false;
    Bytes in{data};
    if (info && setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &in, ReadBytes);
        png_set_sig_bytes(png, 8);
        // A side of 4096 passes; 4097 raises a libpng error before any pixels are allocated.
        png_set_user_limits(png, kMaxSide, kMaxSide);
        png_read_info(png, info);
        png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        int type = png_get_color_type(png, info), depth = png_get_bit_depth(png, info);
        if (depth == 16) png_set_strip_16(png);
        if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        // Opaque alpha is added only where neither the colour type nor a tRNS chunk supplies it,
        // so each pixel ends up with exactly 4 bytes.
        if (!(type & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS)) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_interlace_handling(png);
        // Must follow the transformations above, since it makes them take effect for the row
        // layout.
        png_read_update_info(png, info);
        rgba.assign(static_cast<size_t>(w) * h * 4, 0);
        rows.resize(h);
        // Rows point straight into `rgba`: with w = 3, row 2 starts at byte 24.
        for (png_uint_32 y = 0; y < h; ++y) rows[y] = rgba.data() + static_cast<size_t>(y) * w * 4;
        png_read_image(png, rows.data());
        // Errors after the last pixel also count as damage, because `ok` is still false here.
        png_read_end(png, nullptr);
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        ok = true;
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) {
        error = file + ": damaged PNG (" + (st.message.empty() ? std::string("no image header") : st.message) + ")";
        // Drops rows decoded before the error, so a failure leaves no partial picture.
        rgba.clear();
    }
    return ok;
}

}  // namespace platform
