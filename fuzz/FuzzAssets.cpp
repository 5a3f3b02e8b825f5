// libFuzzer target: the asset reader. scripts/fuzz runs it seeded with the shipped assets.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadAssetText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
