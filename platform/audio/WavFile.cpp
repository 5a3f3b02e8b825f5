/*
 * Converts WAV files to 16-bit samples and writes such samples back out. Reading loads the whole
 * file, walks its chunks for the format and the data, and checks and converts only after the walk,
 * so the two may come in either order. Writing begins with a header for zero frames, appends
 * samples, and rewrites the header with the current count on Flush and Close. Write failures do
 * not throw; Check keeps the message of the first.
 */
#include "platform/audio/WavFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/assets/ContentFile.h"
#include "platform/core/Reflection.h"

namespace platform {

namespace {
// Least significant byte first: 44 AC 00 00 (hex) gives 0xAC44, or 44100. The top byte is made
// unsigned before the shift, as 128 or more would not fit a signed int there.
uint32_t U32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
}  // namespace

PcmData ReadWav(const std::string& file) {
    const std::string text = ReadContentFile(file);
    return ParseWav(file, std::vector<uint8_t>(text.begin(), text.end()));
}

PcmData ParseWav(const std::string& file, const std::vector<uint8_t>& bytes) {
    const size_t size = bytes.size();
    if (size < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        throw AssetError(file, "header", "not a RIFF/WAVE file");
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    bool haveFormat = false;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    size_t pos = 12;
    // Each chunk needs its 8-byte header; fewer bytes left over at the end are ignored.
    while (pos + 8 <= size) {
        std::string id(reinterpret_cast<const char*>(bytes.data() + pos), 4);
        uint32_t chunk = U32(bytes.data() + pos + 4);
        const size_t body = pos + 8;
        // Compared by subtraction, which cannot wrap because the loop has checked pos + 8 <= size,
        // whereas adding a huge chunk size to body could overflow where size_t is 32 bits.
        if (chunk > size - body) {
            // A data chunk whose size was never patched (a recording cut short) runs to the end.
            if (id == "data" && (chunk == 0xFFFFFFFFu || chunk == 0)) chunk = static_cast<uint32_t>(size - body);
            else throw AssetError(file, "chunk '" + id + "'", "runs past the end of the file");
        }
        const uint8_t* p = bytes.data() + body;
        if (id == "fmt ") {
            if (chunk < 16) throw AssetError(file, "chunk 'fmt '", "is shorter than 16 bytes");
            format = U16(p);
            channels = U16(p + 2);
            rate = U32(p + 4);
            bits = U16(p + 14);
            // The extensible form keeps the actual format code in the two bytes at offset 24,
            // hence the need for at least 26 bytes.
            if (format == kFormatExtensible && chunk >= 26) format = U16(p + 24);
            haveFormat = true;
        } else if (id == "data") {
            data = p;
            dataSize = chunk;
        }
        // Chunks of odd size are followed by a padding byte: a body at 20 with 5 bytes puts the
        // next header at 26.
        pos = body + chunk + (chunk & 1);
    }
    if (!haveFormat) throw AssetError(file, "chunk 'fmt '", "is missing");
    if (!data) throw AssetError(file, "chunk 'data'", "is missing");
    if (channels < 1 || channels > 2)
        throw AssetError(file, "chunk 'fmt '", "has " + std::to_string(channels) + " channels (1 or 2 are read)");
    if (rate < 1000 || rate > 192000)
        throw AssetError(file, "chunk 'fmt '", "has a sample rate of " + std::to_string(rate) + " Hz");
    const bool pcm = format == kFormatPcm && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool flt = format == kFormatFloat && bits == 32;
    if (!pcm && !flt)
        throw AssetError(file, "chunk 'fmt '",
                         "has format " + std::to_string(format) + " with " + std::to_string(bits) +
                             " bits (PCM 8/16/24/32 or 32-bit float are read)");
    const size_t width = bits / 8;
    // The divisions drop an incomplete sample and then an incomplete frame: 11 bytes of 16-bit
    // stereo make 5 samples, of which 4 are kept.
    const size_t count = dataSize / width / channels * channels;
    PcmData out;
    out.channels = channels;
    out.sampleRate = static_cast<int>(rate);
    out.samples.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = data + i * width;
        int16_t v = 0;
        if (flt) {
            float f;
            std::memcpy(&f, s, 4);
            // NaN and infinities become silence, while finite values outside [-1, 1] are clamped
            // to full scale.
            if (!std::isfinite(f)) f = 0;
            v = static_cast<int16_t>(std::lround(std::clamp(f, -1.0f, 1.0f) * 32767.0f));
        } else if (bits == 8) {
            // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            v = static_cast<int16_t>((static_cast<int>(s[0]) - 128) << 8);
        } else {
            v = static_cast<int16_t>(U16(s + width - 2));  // the two most significant bytes
        }
        out.samples[i] = v;
    }
    return out;
}

bool WavWriter::Open(const std::string& file, int channels, int sampleRate, std::string& error) {
    // A file still open from before gets its final header first.
    Close();
    file_ = std::fopen(file.c_str(), "wb");
    if (!file_) {
        error = file + ": " + std::strerror(errno);
        return false;
    }
    path_ = file;
    error_.clear();
    channels_ = channels;
    sampleRate_ = sampleRate;
    frames_ = 0;
    // Takes up the first 44 bytes, so that samples land behind them and the sizes can be filled in
    // later.
    WriteHeader();
    return true;
}

void WavWriter::Check(bool ok) {
    if (!ok && error_.empty()) error_ = path_ + ": " + std::strerror(errno);
}

void WavWriter::WriteHeader() {
    uint8_t h[44];
    const uint32_t dataBytes = static_cast<uint32_t>(frames_ * channels_ * 2);
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own 8 leading bytes, 44 - 8 = 36. One second of stereo at 44100
    // Hz is 176400 data bytes, so 176436 is written here.
    PutU32(h + 4, 36 + dataBytes);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutU32(h + 16, 16);
    PutU16(h + 20, kFormatPcm);
    PutU16(h + 22, static_cast<uint16_t>(channels_));
    PutU32(h + 24, static_cast<uint32_t>(sampleRate_));
    PutU32(h + 28, static_cast<uint32_t>(sampleRate_ * channels_ * 2));
    PutU16(h + 32, static_cast<uint16_t>(channels_ * 2));
    PutU16(h + 34, 16);
    std::memcpy(h + 36, "data", 4);
    PutU32(h + 40, dataBytes);
    Check(std::fseek(file_, 0, SEEK_SET) == 0);
    Check(std::fwrite(h, 1, sizeof h, file_) == sizeof h);
    // Back to the end, or the next Write would overwrite the first samples.
    Check(std::fseek(file_, 0, SEEK_END) == 0);
}

void WavWriter::Write(const int16_t* interleaved, size_t frames) {
    if (!file_ || frames == 0) return;
    // Little-endian on disk, as the hosts we build for are.
    Check(std::fwrite(interleaved, sizeof(int16_t), frames * channels_, file_) == frames * channels_);
    frames_ += frames;
}

void WavWriter::Flush() {
    if (!file_) return;
    // With the header brought up to date, the file on disk can be read as a WAV up to this point
    // while writing goes on.
    WriteHeader();
    Check(std::fflush(file_) == 0);
}

void WavWriter::Close() {
    if (!file_) return;
    WriteHeader();
    Check(std::fclose(file_) == 0);
    // Marks the writer as closed: later calls to Write, Flush and Close then do nothing.
    file_ = nullptr;
}

}  // namespace platform
