// Cost of the sequencer clock per audio buffer, as a ratio of the buffer's
// duration (512 frames = 11.6 ms). Counter "ratio" = time of one clock tick /
// the buffer's duration. Two cases: plain playback, and song mode with a
// pending pattern change and a length change at every step boundary (the
// busiest ticks). The ring of step notifications is drained off the clock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "audioengine/sequencer/AESequencer.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/sequencer/SequencerClockHost.h"
#include "audioengine/session/Session.h"

namespace {

constexpr uint32_t kFrames = 512;
constexpr double kBufferSeconds = kFrames / 44100.0;

struct Host : SequencerClockHost {
  Session* session = nullptr;
  int64_t size = 0;
  bool isRunning() const override { return true; }
  void setBufferSize(int64_t f) override { size = f; }
  void silenceOutput(uint32_t) override {}
  Session* currentSession() const override { return session; }
};

void BM_ClockTick(benchmark::State& state) {
  const bool busy = state.range(0) != 0;
  auto session = std::make_shared<Session>("bench");
  session->initSong();
  for (int i = 0; i < 64; ++i) session->addSongPattern(i % 45);
  session->setSongMode(busy ? 1 : 0);
  session->setSwing(0.2f);
  Sequencer seq;
  seq.updateWithSession(session);
  Host host;
  host.session = session.get();
  AESequencer clock(seq, host);
  seq.play();
  uint64_t hostTime = 0;
  double seconds = 0;
  int64_t ticks = 0;
  for (auto _ : state) {
    if (busy && seq.nextStepFrameIndex() != -1) {
      // Something pending at the next boundary every time.
      seq.setPatternSwitching(true);
      seq.setNextPatternIndex((seq.currentPatternIndex() + 7) % 45);
      seq.setPatternSwitchStepIndex(0);
      seq.setPatternSwitchingTo32Steps(true);
    }
    const auto t0 = std::chrono::steady_clock::now();
    clock.timing(hostTime, kFrames);
    const auto t1 = std::chrono::steady_clock::now();
    seconds += std::chrono::duration<double>(t1 - t0).count();
    hostTime += 11609977;
    if (++ticks % 64 == 0) clock.drainEvents();
  }
  state.counters["ratio"] = seconds / (static_cast<double>(state.iterations()) * kBufferSeconds);
}

}  // namespace

BENCHMARK(BM_ClockTick)->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
