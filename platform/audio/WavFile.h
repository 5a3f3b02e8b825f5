#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

// Interleaved 16-bit samples with their layout.
struct PcmData {
    int channels = 1;
    int sampleRate = 22050;
    std::vector<int16_t> samples;  // frames * channels values
    size_t frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};

// Reads a RIFF/WAVE file: PCM with 8, 16, 24 or 32 bits, or 32-bit float, one or two channels, at any
// rate; the samples come out as 16-bit. Unknown chunks are skipped. A file that cannot be read, is
// not a WAVE file, has a format outside that list or ends inside a chunk throws AssetError naming the
// file, the place (chunk) and the problem.
PcmData ReadWav(const std::string& file);
PcmData ParseWav(const std::string& file, const std::vector<uint8_t>& bytes);

// Writes 16-bit PCM to a WAV file as it comes; the header's sizes are brought up to date by Flush and
// Close, so a file cut short by a crash still holds what was flushed.
class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter() { Close(); }
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // False (with the reason in `error`) when the file cannot be created.
    bool Open(const std::string& file, int channels, int sampleRate, std::string& error);
    void Write(const int16_t* interleaved, size_t frames);
    void Flush();
    void Close();
    bool isOpen() const { return file_ != nullptr; }
    // The first failure to write (a full disk...), naming the file and the reason; empty while all went out.
    const std::string& error() const { return error_; }
    size_t framesWritten() const { return frames_; }

private:
    void WriteHeader();
    void Check(bool ok);
    std::FILE* file_ = nullptr;
    std::string path_, error_;
    int channels_ = 1;
    int sampleRate_ = 22050;
    size_t frames_ = 0;
};

}  // namespace platform
