// libFuzzer target: the --script reader. scripts/fuzz runs it seeded with fuzz/seeds/scripts.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadScriptText(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
