#pragma once
#include <string>

// What the fuzz targets feed their inputs to. A refusal (AssetError) is the right answer to a bad
// input; a crash, a hang or any other exception is a fault. tests/fuzz replays every input that ever
// found one (tests/fixtures/fuzz) through the same functions.
namespace fuzz {

// Reads `text` as a file of the shipped content would be read: a data asset, a template or a scene,
// with templates and assets it names loaded from the shipped assets folder; then frees what was built.
void ReadAssetText(const std::string& text);
// Reads `text` as a --script file.
void ReadScriptText(const std::string& text);

}  // namespace fuzz
