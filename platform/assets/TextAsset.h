#pragma once
#include "platform/assets/Asset.h"

namespace platform {

// The raw text of a file under the resource root (".txt" or ".json"), unparsed.
class TextAsset : public Asset {
    PLATFORM_REFLECT(TextAsset, Asset)
public:
    std::string text;
};

}  // namespace platform
