#pragma once
#include <cstdint>
#include <string>

namespace platform {

// Writes 8-bit RGBA pixels (rows from the top, `width * 4` bytes each) to a PNG file.
// False with `error` naming the file and the problem.
bool WritePng(const std::string& file, const uint8_t* rgba, int width, int height, std::string& error);

}  // namespace platform
