#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Reads a PNG file of any colour type and depth into 8-bit RGBA pixels (rows from the top).
// False with `error` naming the file and the problem (missing, not a PNG, damaged, too large).
bool ReadPng(const std::string& file, std::vector<uint8_t>& rgba, int& width, int& height, std::string& error);

}  // namespace platform
