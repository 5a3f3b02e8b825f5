// The interface font is read and its structure checked before Dear ImGui sees it: a damaged font is
// refused naming the file, where ImGui would stop the program on an assertion.
#include "platform/ui/FontFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/assets/Resources.h"
#include "platform/core/Reflection.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {
const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Reads four bytes, highest first, as font files store their numbers. Each goes through uint8_t
// because char may be signed: 0x80 would otherwise widen to 0xFFFFFF80 and swamp the other bytes.
uint32_t Be32(const std::string& d, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(d[at])) << 24 | static_cast<uint32_t>(static_cast<uint8_t>(d[at + 1])) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d[at + 2])) << 8 | static_cast<uint8_t>(d[at + 3]);
}
}  // namespace

TEST(FontFileTest, AWholeFontReadsAndDamagedOnesAreRefusedNamingTheFile) {
    if (!fs::exists(kSystemFont)) GTEST_SKIP() << "no DejaVu Sans Bold on this machine";
    const std::string font = test_support::ReadBytes(kSystemFont);
    EXPECT_EQ(ReadFontFile(kSystemFont).size(), font.size());

    test_support::TempDir dir;
    std::string beyond = font;  // the first table's offset pointed past the end
    // A table record follows the 12-byte header and holds tag, checksum, offset and length, four
    // bytes each, so byte 20 is the top byte of the first offset. 0x7f there makes it at least
    // 0x7f000000, some 2 GB.
    beyond[12 + 8] = '\x7f';
    std::string noCmap = font;  // the character map's tag renamed
    // Bytes 4 and 5 hold the table count; the shift drops the two after them, so 00 13 01 00 gives
    // 0x13, or 19 records.
    for (size_t i = 0; i < Be32(font, 4) >> 16; ++i)
        if (noCmap.compare(12 + 16 * i, 4, "cmap") == 0) noCmap.replace(12 + 16 * i, 4, "xmap");
    const std::pair<std::string, std::string> cases[] = {
        {font.substr(0, 200), "runs past the end of the file"},
        {"", "too short for a font"},
        {std::string("<html>") + font.substr(6), "not a TrueType or OpenType font"},
        {beyond, "runs past the end of the file"},
        {noCmap, "it has no 'cmap' table"},
    };
    int n = 0;
    for (const auto& [bytes, problem] : cases) {
        const std::string file = dir / ("font" + std::to_string(n++) + ".ttf");
        SCOPED_TRACE(problem);
        test_support::WriteBytes(file, bytes);
        try {
            ReadFontFile(file);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            EXPECT_EQ(e.file, file);
            EXPECT_NE(e.problem.find(problem), std::string::npos) << e.problem;
        }
    }
}

TEST(FontFileTest, TheContentsFontComesFirstAndAFifoInItsPlaceIsRefusedNotWaitedOn) {
    test_support::TempDir dir;
    // The root is shared static state, so the old one is kept here and set again at the end.
    const std::string root = Resources::Root();
    Resources::SetRoot(dir.Path().string());
    fs::create_directories(dir.Path() / "Fonts");
    const std::string file = dir / "Fonts/UI.ttf";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test.
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    EXPECT_EQ(InterfaceFontFile(), file);
    EXPECT_THROW(ReadFontFile(file), AssetError);
    Resources::SetRoot(root);
}
