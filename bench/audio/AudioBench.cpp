// The cost of sound per game frame: N looping positional voices following moving sources, placed and
// mixed each frame (loopback into a file, so the mixing really happens), and the null backend's
// bookkeeping alone; and starting one-shots.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioListener.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/AudioSystem.h"
#include "platform/core/Log.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"

using namespace platform;

namespace {

std::unique_ptr<AudioClip> Tone() {
    std::vector<int16_t> s(22050 / 2);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(20000 * std::sin(i * 0.12));
    return AudioClip::Create("Tone", std::move(s), 1, 22050);
}

void Frames(benchmark::State& state, const AudioOutput& output) {
    Log::SetStderr(false);
    Engine engine;
    InstallAudio(engine, output);
    GameObject::Create("Ears")->AddComponent<AudioListener>();
    auto clip = Tone();
    std::vector<AudioSource*> sources;
    for (int i = 0; i < state.range(0); ++i) {
        auto* s = GameObject::Create("S")->AddComponent<AudioSource>();
        s->clip = clip.get();
        s->loop = true;
        s->spatialBlend = 1;
        s->maxDistance = 10;
        s->transform()->SetPosition(Vector3(static_cast<float>(i % 10), 0, static_cast<float>(i / 10)));
        s->Play();
        sources.push_back(s);
    }
    float t = 0;
    for (auto _ : state) {
        t += 0.02f;
        for (AudioSource* s : sources) s->transform()->SetPosition(s->transform()->position() + Vector3(std::sin(t) * 0.01f, 0, 0));
        engine.Frame(0.02f);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Log::SetStderr(true);
}

void BM_LoopbackFrame(benchmark::State& state) {
    std::string file = (std::filesystem::temp_directory_path() / "bench_audio.wav").string();
    Frames(state, AudioOutput::Loopback(file));
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoopbackFrame)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_NullFrame(benchmark::State& state) { Frames(state, AudioOutput::None()); }
BENCHMARK(BM_NullFrame)->Arg(64)->Unit(benchmark::kMicrosecond);

// A one-shot started and, a frame later, its voice brought up to date.
void BM_OneShot(benchmark::State& state) {
    Log::SetStderr(false);
    Engine engine;
    std::string file = (std::filesystem::temp_directory_path() / "bench_audio_shot.wav").string();
    InstallAudio(engine, AudioOutput::Loopback(file));
    auto clip = Tone();
    auto* s = GameObject::Create("S")->AddComponent<AudioSource>();
    for (auto _ : state) {
        s->PlayOneShot(clip.get());
        if (s->voiceCount() > 32) s->Stop();
        engine.Frame(0.0f);  // no game time: places the voices, renders nothing
    }
    std::filesystem::remove(file);
    Log::SetStderr(true);
}
BENCHMARK(BM_OneShot)->Unit(benchmark::kMicrosecond);

}  // namespace
