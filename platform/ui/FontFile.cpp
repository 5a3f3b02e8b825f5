/*
 * Chooses the interface's font file and loads font bytes only after checking their structure.
 * ReadFontFile reads the file and passes the bytes to FontProblem, which walks the table
 * directory, then the character map, and returns the first problem as a phrase, or an empty
 * string. A phrase becomes an AssetError. InterfaceFontFile only picks a path; it does not look
 * inside the font.
 */
#include "platform/ui/FontFile.h"

#include <cstdint>
#include <set>

#include "platform/assets/ContentFile.h"
#include "platform/assets/Resources.h"
#include "platform/core/Reflection.h"

namespace platform {

namespace {
// Fonts store numbers high byte first. The cast to uint8_t stops a byte of 0x80 or more from
// sign-extending over the others. The caller must make sure that at + 3 lies inside `d`.
uint32_t Be32(const std::string& d, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8 | static_cast<uint8_t>(d[at + 3]);
}
uint16_t Be16(const std::string& d, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) << 8 | static_cast<uint8_t>(d[at + 1]));
}

struct Table {
    size_t offset = 0, length = 0;
};

// The problem with the font in `d`, or empty when its structure holds.
std::string FontProblem(const std::string& d) {
    size_t font = 0;
    if (d.size() >= 16 && d.compare(0, 4, "ttcf") == 0) font = Be32(d, 12);  // a collection: its first font
    // The size test has to come first: with fewer than 12 bytes the unsigned subtraction would
    // wrap to a huge number.
    if (d.size() < 12 || font > d.size() - 12) return "too short for a font";
    const uint32_t version = Be32(d, font);
    if (version != 0x00010000 && d.compare(font, 4, "true") != 0 && d.compare(font, 4, "OTTO") != 0)
        return "not a TrueType or OpenType font";
    const size_t tables = Be16(d, font + 4);
    // A 12-byte header is followed by 16 bytes per table, so 10 tables need 172 bytes from `font`
    // on.
    if (tables == 0 || 12 + 16 * tables > d.size() - font) return "its table directory runs past the end of the file";
    Table head, hhea, cmap;
    std::set<std::string> present;
    for (size_t i = 0; i < tables; ++i) {
        const size_t entry = font + 12 + 16 * i;
        const std::string tag = d.substr(entry, 4);
        const Table t{Be32(d, entry + 8), Be32(d, entry + 12)};
        // Table offsets count from the start of the file, also in a collection. In a 1000-byte
        // file a table at 900 may be at most 100 long.
        if (t.offset > d.size() || t.length > d.size() - t.offset) return "its table '" + tag + "' runs past the end of the file";
        present.insert(tag);
        if (tag == "head") head = t;
        if (tag == "hhea") hhea = t;
        if (tag == "cmap") cmap = t;
    }
    for (const char* need : {"cmap", "head", "hhea", "hmtx"})
        if (!present.count(need)) return std::string("it has no '") + need + "' table";
    if (!present.count("CFF ") && (!present.count("glyf") || !present.count("loca"))) return "it has no glyph outlines";
    if (head.length < 54 || hhea.length < 36) return "its header or metrics table is cut short";
    // A character map the rasteriser can use: a Unicode subtable inside the table.
    if (cmap.length < 4) return "its character map is cut short";
    const size_t maps = Be16(d, cmap.offset + 2);
    // Four bytes of header, then eight per record: 3 maps need 28 bytes.
    if (4 + 8 * maps > cmap.length) return "its character map runs past its table";
    for (size_t i = 0; i < maps; ++i) {
        const size_t rec = cmap.offset + 4 + 8 * i;
        const uint16_t platformId = Be16(d, rec), encoding = Be16(d, rec + 2);
        const uint32_t at = Be32(d, rec + 4);
        const bool unicode = platformId == 0 || (platformId == 3 && (encoding == 1 || encoding == 10));
        if (unicode && at + 4 <= cmap.length) return "";
    }
    return "it has no Unicode character map";
}
}  // namespace

std::string InterfaceFontFile() {
    const std::string content = Resources::FullPath("Fonts/UI", ".ttf");
    // A special file at the content path is returned as well, so the system font does not quietly
    // replace it.
    if (!SpecialFileKind(content).empty() || StatContentFile(content) == ContentFileState::Regular) return content;
    for (const char* system : {"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", "/usr/share/fonts/TTF/DejaVuSans-Bold.ttf"})
        if (!SpecialFileKind(system).empty() || StatContentFile(system) == ContentFileState::Regular) return system;
    return {};
}

std::string ReadFontFile(const std::string& file) {
    std::string bytes = ReadContentFile(file);
    const std::string problem = FontProblem(bytes);
    if (!problem.empty()) throw AssetError(file, "", "a damaged font: " + problem);
    return bytes;
}

}  // namespace platform
