// Per-frame cost of the tween step next to the scheduled calls it shares the frame with: a crowd
// of 1000 objects, each with one running tween and one call scheduled every frame. One benchmark
// iteration is one engine frame of 0.02 s.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/core/ReflectionCodecs.h"
#include "platform/scene/Behaviour.h"
#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/tween/TweenSystem.h"

using namespace platform;

namespace {

constexpr int kObjects = 1000;

class Pulse : public Behaviour {
    PLATFORM_REFLECT(Pulse, Behaviour)
public:
    float glow = 0;
    int ticks = 0;
};
PLATFORM_DEFINE_TYPE(Pulse)
void Pulse::Reflect(TypeBuilder<Pulse>& t) { t.Field("glow", &Pulse::glow); }

struct Crowd {
    Engine engine;
    std::vector<Pulse*> pulses;

    explicit Crowd(bool scheduledCalls) {
        InstallTweens(engine);
        for (int i = 0; i < kObjects; ++i) {
            GameObject* go = GameObject::Create("Figure");
            go->transform()->SetPosition(Vector3(static_cast<float>(i), 0, 0));
            Pulse* p = go->AddComponent<Pulse>();
            if (scheduledCalls)
                p->ScheduleEachFrame([p] {
                    ++p->ticks;
                    return true;
                });
            pulses.push_back(p);
        }
        engine.Frame(0.02f);  // Starts run; the steady state begins on the next frame
    }
};

// The three kinds a figure uses: a float through functions, its scale, its height.
void StartTween(Pulse* p, int i, float duration) {
    switch (i % 3) {
        case 0:
            Tween::To(*p, [p] { return p->glow; }, [p](float v) { p->glow = v; }, p->glow > 0.5f ? 0.0f : 1.0f, duration);
            break;
        case 1: Tween::Scale(*p->transform(), Vector3::one() * 1.5f, duration).SetEase(Ease::InOutBounce); break;
        default: Tween::MoveY(*p->transform(), 2, duration).SetEase(Ease::Linear); break;
    }
}

void Run(benchmark::State& state, Crowd& crowd) {
    for (auto _ : state) crowd.engine.Frame(0.02f);
    state.counters["tweens"] = Tween::ActiveCount();
    state.counters["calls"] = static_cast<double>(crowd.engine.scheduler().PendingCount());
}

// The same crowd and calls with no tweens: what the tween step adds is the difference.
void BM_FrameCallsOnly(benchmark::State& state) {
    Crowd crowd(true);
    Run(state, crowd);
}
BENCHMARK(BM_FrameCallsOnly)->Unit(benchmark::kMicrosecond);

// 1000 long tweens and 1000 each-frame calls.
void BM_FrameTweensAndCalls(benchmark::State& state) {
    Crowd crowd(true);
    for (int i = 0; i < kObjects; ++i) StartTween(crowd.pulses[i], i, 1e6f);
    Run(state, crowd);
}
BENCHMARK(BM_FrameTweensAndCalls)->Unit(benchmark::kMicrosecond);

// The tween step alone (the system's AfterUpdate), for 1000 running tweens.
void BM_TweenStep(benchmark::State& state) {
    Crowd crowd(false);
    for (int i = 0; i < kObjects; ++i) StartTween(crowd.pulses[i], i, 1e6f);
    crowd.engine.Frame(0.02f);
    TweenSystem* system = crowd.engine.GetSystem<TweenSystem>();
    for (auto _ : state) system->AfterUpdate(0.02f);
    state.counters["tweens"] = Tween::ActiveCount();
}
BENCHMARK(BM_TweenStep)->Unit(benchmark::kMicrosecond);

// Short tweens that restart from their completion action: every frame a fifth of them complete and
// are replaced, so creation, completion and freeing are in the cost too.
void BM_FrameTweenChurnAndCalls(benchmark::State& state) {
    Crowd crowd(true);
    for (int i = 0; i < kObjects; ++i) {
        Pulse* p = crowd.pulses[i];
        // The running tween's completion action owns the restart function; the function itself
        // holds only a weak link back, so nothing is kept alive once the tweens are gone.
        auto restart = std::make_shared<std::function<void()>>();
        *restart = [p, weak = std::weak_ptr<std::function<void()>>(restart)] {
            auto self = weak.lock();
            Tween::To(*p, [p] { return p->glow; }, [p](float v) { p->glow = v; }, p->glow > 0.5f ? 0.0f : 1.0f, 0.1f)
                .OnComplete([self] { (*self)(); });
        };
        (*restart)();
        // Spread the completions over the frames.
        for (int f = 0; f < i % 5; ++f) crowd.engine.Frame(0.004f);
    }
    Run(state, crowd);
}
BENCHMARK(BM_FrameTweenChurnAndCalls)->Unit(benchmark::kMicrosecond);

// Game code stopping and restarting some figures' tweens each frame (hit reactions), on top of
// the 1000 running tweens.
void BM_FrameKillAndRestart100(benchmark::State& state) {
    Crowd crowd(true);
    for (int i = 0; i < kObjects; ++i) StartTween(crowd.pulses[i], 0, 1e6f);
    int next = 0;
    for (auto _ : state) {
        for (int k = 0; k < 100; ++k, next = (next + 7) % kObjects) {
            Pulse* p = crowd.pulses[next];
            Tween::Kill(*p);
            StartTween(p, 0, 1e6f);
        }
        crowd.engine.Frame(0.02f);
    }
    state.counters["tweens"] = Tween::ActiveCount();
}
BENCHMARK(BM_FrameKillAndRestart100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
