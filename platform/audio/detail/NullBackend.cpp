/*
 * Runs voices on game time alone, for when there is no sound output. Start files a voice under a
 * new id, Advance moves its position on, and Ended compares that with the clip's length. Finished
 * voices stay in the map until Stop or ReleaseClip removes them.
 */
#include <map>

#include "platform/audio/AudioClip.h"
#include "platform/audio/detail/AudioBackend.h"

namespace platform::audio_detail {

namespace {

// No mixing: each voice is a play position that game time moves on (faster with pitch), so what is
// playing, and when it ends, is the same as with a device.
class NullBackend : public AudioBackend {
public:
    std::string name() const override { return "null"; }
    bool silent() const override { return true; }
    int Start(const AudioClip& clip, const VoiceParams& p) override {
        int id = nextId_++;
        voices_[id] = {&clip, clip.length(), 0.0, p.pitch, p.loop, false};
        return id;
    }
    void Update(int id, const VoiceParams& p) override {
        auto it = voices_.find(id);
        if (it == voices_.end()) return;
        it->second.pitch = p.pitch;
        it->second.loop = p.loop;
    }
    void SetPaused(int id, bool paused) override {
        auto it = voices_.find(id);
        if (it != voices_.end()) it->second.paused = paused;
    }
    void Stop(int id) override { voices_.erase(id); }
    bool Ended(int id) override {
        auto it = voices_.find(id);
        // An unknown id counts as ended, so a source still holding one lets go of it. At pitch 2 a
        // 3-second clip ends after 1.5 seconds of game time.
        return it == voices_.end() || (!it->second.loop && it->second.position >= it->second.length);
    }
    void SetListener(const Vector3&, const Vector3&, const Vector3&) override {}
    void Advance(double seconds) override {
        for (auto& [id, v] : voices_)
            if (!v.paused) v.position += seconds * (v.pitch > 0 ? v.pitch : 0);
    }
    void ReleaseClip(const AudioClip& clip) override {
        // Clips are told apart by address, and erase returns the next entry, which keeps the
        // iteration valid.
        for (auto it = voices_.begin(); it != voices_.end();)
            it = it->second.clip == &clip ? voices_.erase(it) : std::next(it);
    }

private:
    struct Voice {
        const AudioClip* clip;
        double length;
        double position;
        float pitch;
        bool loop;
        bool paused;
    };
    std::map<int, Voice> voices_;
    int nextId_ = 1;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeNullBackend() { return std::make_unique<NullBackend>(); }

}  // namespace platform::audio_detail
