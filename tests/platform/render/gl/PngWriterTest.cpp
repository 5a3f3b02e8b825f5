// The PNG writer behind screenshots: what it writes reads back pixel for pixel; failures name the file.
#include "platform/render/gl/PngReader.h"
#include "platform/render/gl/PngWriter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/platform/render/gl/PngTestSupport.h"
#include "tests/support/TestSupport.h"

TEST(PngWriter, WritesPixelsThatReadBackExactly) {
    test_support::TempDir dir;
    const int w = 7, h = 3;  // odd width: rows are not 4-byte multiples of pixels
    std::vector<uint8_t> px(w * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + 11);
    std::string file = dir / "shot.png";
    std::string error;
    ASSERT_TRUE(platform::WritePng(file, px.data(), w, h, error)) << error;
    gl_test::Image img = gl_test::ReadPng(file);
    ASSERT_EQ(img.width, w);
    ASSERT_EQ(img.height, h);
    EXPECT_EQ(img.rgba, px);  // first row on top, nothing flipped or premultiplied
}

TEST(PngWriter, RefusesWithTheFileAndTheProblem) {
    test_support::TempDir dir;
    uint8_t px[4] = {1, 2, 3, 4};
    std::string error;
    std::string missing = dir / "no-such-dir/shot.png";
    EXPECT_FALSE(platform::WritePng(missing, px, 1, 1, error));
    EXPECT_NE(error.find(missing), std::string::npos) << error;
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(platform::WritePng(dir / "empty.png", px, 0, 1, error));
    EXPECT_NE(error.find("empty image"), std::string::npos) << error;
}

// The reader behind textures and interface pictures: what the writer wrote comes back as it was; a
// file that is not a picture, or a damaged one, is refused naming the file and the problem.
TEST(PngReader, ReadsBackWhatWasWrittenAndRefusesDamagedFiles) {
    test_support::TempDir dir;
    const int w = 5, h = 4;
    std::vector<uint8_t> px(w * h * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 53 + 7);
    std::string file = dir / "picture.png", error;
    ASSERT_TRUE(platform::WritePng(file, px.data(), w, h, error)) << error;
    std::vector<uint8_t> back;
    int bw = 0, bh = 0;
    ASSERT_TRUE(platform::ReadPng(file, back, bw, bh, error)) << error;
    EXPECT_EQ(bw, w);
    EXPECT_EQ(bh, h);
    EXPECT_EQ(back, px);

    std::string bytes = test_support::ReadBytes(file);
    const std::pair<std::string, std::string> bad[] = {
        {"missing.png", "cannot open"},
        {"text.png", "not a PNG file"},
        {"cut.png", "damaged PNG"},
        {"garbled.png", "damaged PNG"},
        {"fifo.png", "cannot open: is a FIFO, not a file"},  // refused at once, never waited on
        {"folder.png", "cannot open: is a folder, not a file"},
    };
    ASSERT_EQ(mkfifo((dir / "fifo.png").c_str(), 0644), 0);
    std::filesystem::create_directory(dir / "folder.png");
    test_support::WriteBytes(dir / "text.png", "{\"type\": \"Material\"}");
    test_support::WriteBytes(dir / "cut.png", bytes.substr(0, bytes.size() / 2));
    std::string garbled = bytes;
    for (size_t i = 40; i < garbled.size() - 12; ++i) garbled[i] = static_cast<char>(garbled[i] ^ 0x5a);
    test_support::WriteBytes(dir / "garbled.png", garbled);
    for (const auto& [name, problem] : bad) {
        std::string path = dir / name;
        error.clear();
        EXPECT_FALSE(platform::ReadPng(path, back, bw, bh, error)) << name;
        EXPECT_NE(error.find(path + ": " + problem), std::string::npos) << error;
    }
}
