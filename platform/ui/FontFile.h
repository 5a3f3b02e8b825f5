#pragma once
#include <string>

namespace platform {

// The interface's font file: Fonts/UI.ttf in the content when it holds one, else the system's DejaVu
// Sans Bold; empty when there is neither (the interface then draws with Dear ImGui's own font).
std::string InterfaceFontFile();

// The bytes of a TrueType or OpenType font, its table directory checked the way the rasteriser will
// walk it (every table inside the file; the character map, header and metrics it needs present).
// Throws AssetError naming the file for one that is damaged, special or unreadable: Dear ImGui would
// otherwise stop the program on an assertion.
std::string ReadFontFile(const std::string& file);

}  // namespace platform
