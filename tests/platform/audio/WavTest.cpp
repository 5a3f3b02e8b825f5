// The WAV reader and writer.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/WavFile.h"
#include "platform/core/Reflection.h"
#include "tests/support/TestSupport.h"

using namespace platform;

namespace {

// Writes the low `bytes` bytes of `v`, lowest first as WAV requires, whatever the byte order of
// the machine: Put(b, 0x1234, 2) appends 34 12. `bytes` may be at most 4, the width of `v`.
void Put(std::vector<uint8_t>& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// Takes exactly four characters, so a shorter id must be padded with spaces, as in "fmt ".
void Tag(std::vector<uint8_t>& b, const char* id) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(id[i]));
}

// A WAV image: a format chunk (unless `fmtSize` is 0), an unknown chunk to skip, then the data.
std::vector<uint8_t> Wav(uint16_t format, uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& data,
                         uint32_t fmtSize = 16, bool withData = true, uint16_t subFormat = 0) {
    std::vector<uint8_t> b;
    Tag(b, "RIFF");
    // The overall size stays 0 in every image, so the cases decode only if the reader does not
    // rely on it.
    Put(b, 0, 4);
    Tag(b, "WAVE");
    if (fmtSize) {
        Tag(b, "fmt ");
        Put(b, fmtSize, 4);
        Put(b, format, 2);
        Put(b, channels, 2);
        Put(b, rate, 4);
        // Bytes per second, then bytes per frame: 16-bit stereo at 22050 Hz gives 88200 and 4.
        Put(b, rate * channels * bits / 8, 4);
        Put(b, channels * bits / 8, 2);
        Put(b, bits, 2);
        // Anything past the 16 basic bytes is zero except offsets 24 and 25, where the extensible
        // layout keeps the real format code, low byte first. With the default size of 16 the loop
        // adds nothing.
        for (uint32_t i = 16; i < fmtSize; ++i) b.push_back(i == 24 ? subFormat & 0xFF : i == 25 ? subFormat >> 8 : 0);
    }
    Tag(b, "LIST");
    // The size leaves out the padding byte. A reader that skipped only 3 bytes would look for the
    // next chunk one byte too early.
    Put(b, 3, 4);
    b.insert(b.end(), {'a', 'b', 'c', 0});  // odd size, padded
    if (withData) {
        Tag(b, "data");
        // The data comes last and gets no padding, even when its size is odd, as with the three
        // bytes of the 8-bit case.
        Put(b, static_cast<uint32_t>(data.size()), 4);
        b.insert(b.end(), data.begin(), data.end());
    }
    return b;
}

std::vector<uint8_t> Floats(std::initializer_list<float> fs) {
    std::vector<uint8_t> b;
    for (float f : fs) {
        uint32_t u;
        // Copies the bit pattern instead of converting the value: 0.5f becomes 0x3F000000 and is
        // stored as 00 00 00 3F.
        std::memcpy(&u, &f, 4);
        Put(b, u, 4);
    }
    return b;
}

}  // namespace

TEST(WavTest, DecodesEachReadableFormatTo16Bit) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int channels;
        std::vector<int16_t> samples;
    };
    // 8-bit samples are unsigned around 0x80, so 0xFF gives (255 - 128) * 256 = 32512. 24-bit ones
    // lose their lowest byte, 0x123455 becoming 0x1234. Floats are scaled by 32767, which takes
    // 0.5 to 16383.5, rounded to 16384, and 2.0 is clamped. In the last case five bytes hold one
    // whole 4-byte frame and the odd byte is dropped.
    const Case cases[] = {
        {"8-bit mono", Wav(1, 1, 8000, 8, {0x80, 0xFF, 0x00}), 1, {0, 32512, -32768}},
        {"16-bit stereo", Wav(1, 2, 22050, 16, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F}), 2, {1, -1, -32768, 32767}},
        {"24-bit mono", Wav(1, 1, 44100, 24, {0x55, 0x34, 0x12, 0x00, 0x00, 0x80}), 1, {0x1234, -32768}},
        {"float mono, clamped", Wav(3, 1, 44100, 32, Floats({0.5f, -1.0f, 2.0f})), 1, {16384, -32767, 32767}},
        {"extensible 16-bit", Wav(0xFFFE, 1, 48000, 16, {0x10, 0x00}, 40, true, 1), 1, {16}},
        {"data ending mid-frame", Wav(1, 2, 22050, 16, {0x01, 0x00, 0x02, 0x00, 0x03}), 2, {1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PcmData pcm = ParseWav("x.wav", c.bytes);
        EXPECT_EQ(pcm.channels, c.channels);
        EXPECT_EQ(pcm.samples, c.samples);
    }
}

TEST(WavTest, RefusesWhatItCannotReadNamingThePlaceAndProblem) {
    std::vector<uint8_t> shortData = Wav(1, 1, 22050, 16, {1, 0, 2, 0});
    shortData.resize(shortData.size() - 3);  // the data chunk says 4 bytes; 1 is left
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* place;
        const char* problem;
    };
    // Each image has a single fault, so the place and problem are unambiguous. The text is 12
    // bytes long, the size of a RIFF/WAVE header, and so is refused for its content and not its
    // length; the three-channel data is one complete frame.
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "header", "not a RIFF/WAVE file"},
        {"no format", Wav(1, 1, 22050, 16, {0, 0}, 0), "chunk 'fmt '", "is missing"},
        {"no data", Wav(1, 1, 22050, 16, {}, 16, false), "chunk 'data'", "is missing"},
        {"three channels", Wav(1, 3, 22050, 16, {0, 0, 0, 0, 0, 0}), "chunk 'fmt '", "has 3 channels"},
        {"ADPCM", Wav(2, 1, 22050, 4, {0, 0}), "chunk 'fmt '", "has format 2 with 4 bits"},
        {"rate 0", Wav(1, 1, 0, 16, {0, 0}), "chunk 'fmt '", "sample rate of 0 Hz"},
        {"cut short", shortData, "chunk 'data'", "runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ParseWav("Sounds/x.wav", c.bytes);
            ADD_FAILURE() << "accepted";
        } catch (const AssetError& e) {
            // ParseWav opens no file here; the name it is given serves to label the error.
            EXPECT_EQ(e.file, "Sounds/x.wav");
            EXPECT_EQ(e.place, c.place);
            EXPECT_NE(e.problem.find(c.problem), std::string::npos) << e.problem;
        }
    }
}

TEST(WavTest, WrittenFilesReadBackAndAreWholeAfterEachFlush) {
    test_support::TempDir dir;
    std::string file = dir / "out.wav";
    WavWriter w;
    std::string error;
    ASSERT_TRUE(w.Open(file, 2, 44100, error)) << error;
    const int16_t first[] = {1, -1, 300, -300};
    // The count is in frames, not samples: 2 frames of 2 channels take all four values.
    w.Write(first, 2);
    w.Flush();
    // The writer is still open, so Flush alone must have put the samples on disk and brought the
    // data size in the header up to date.
    PcmData mid = ReadWav(file);  // a run cut short here keeps what was flushed
    EXPECT_EQ(mid.samples, std::vector<int16_t>(first, first + 4));
    const int16_t second[] = {7, 8};
    // Writing has to go on after the last sample; the final comparison would fail if Flush left
    // the file position in the header.
    w.Write(second, 1);
    w.Close();
    PcmData all = ReadWav(file);
    EXPECT_EQ(all.channels, 2);
    EXPECT_EQ(all.sampleRate, 44100);
    EXPECT_EQ(all.samples, (std::vector<int16_t>{1, -1, 300, -300, 7, 8}));

    WavWriter bad;
    // Open does not create missing directories; it returns false and puts the path into `error`.
    EXPECT_FALSE(bad.Open(dir / "missing/out.wav", 1, 22050, error));
    EXPECT_NE(error.find("missing/out.wav"), std::string::npos) << error;
}
