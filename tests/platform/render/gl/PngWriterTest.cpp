// The PNG writer behind screenshots: what it writes reads back pixel for pixel; failures name the file.
#include "platform/render/gl/PngWriter.h"

#include <gtest/gtest.h>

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
