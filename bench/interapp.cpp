// Inter-app audio per 256-frame audio buffer, as ratios of the buffer's
// duration (counter "ratio"):
//   BM_InterAppReads     what the render thread asks of the inter-app controller
//                        each buffer: the host's rolling state, status, offset
//                        and the host's tempo through its record (over the JACK
//                        transport when a server answers, else a fixed one)
//   BM_Converter48k      the engine's 44.1 kHz output converted for a 48 kHz server
// Times are the benchmark thread's CPU time, so that other programs on a busy
// machine do not count; and, with a JACK server running (JACK_DEFAULT_SERVER), the delay from a
// host's transport start to the controller's playFromIAA, in buffers (counter
// "buffers"): BM_HostStartToPlay.
#include <benchmark/benchmark.h>
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "BenchSmoke.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/interapp/InterAppEngineServices.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/JackAudioBackend.h"
#include "platform/audio/OutputRateConverter.h"

namespace {

constexpr uint32_t kFrames = 256;

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct FixedTransport : tarvo::HostTransport {
  bool query(tarvo::HostTransportPosition* out) const override {
    out->rolling = true;
    out->bbtValid = true;
    out->beatsPerMinute = 90;
    return true;
  }
};

struct QuietEndpoint : tarvo::InterAppEndpoint {
  const tarvo::HostTransport* transport = nullptr;
  void setListener(tarvo::InterAppEndpointListener*) override {}
  bool queryConnected(bool* c) override {
    *c = true;
    return true;
  }
  const tarvo::HostTransport& hostTransport() const override { return *transport; }
  bool hostIcon(std::string*, std::string*) override { return false; }
  void withdraw() override {}
};

// Main-thread work is dropped; replaced records are kept to the end.
struct Services : InterAppEngineServices {
  std::mutex mutex;
  std::vector<std::shared_ptr<const void>> kept;
  void performOnMain(std::function<void()>) override {}
  void playFromIAA() override {}
  void stopFromIAA() override {}
  void setBpm(float) override {}
  bool getAudioBackgroundOn() override { return true; }
  void setAudioBackgroundOn() override {}
  void checkStartStopEngine() override {}
  void retire(std::shared_ptr<const void> o) override {
    std::lock_guard<std::mutex> lock(mutex);
    kept.push_back(std::move(o));
  }
};

void BM_InterAppReads(benchmark::State& state) {
  constexpr int kBatch = 1000;
  FixedTransport fixed;
  std::unique_ptr<tarvo::JackAudioBackend> jack = tarvo::JackAudioBackend::tryConnect();
  QuietEndpoint endpoint;
  endpoint.transport = jack ? &jack->hostTransport() : static_cast<const tarvo::HostTransport*>(&fixed);
  Services services;
  IAAController::resetForTests();
  IAAController& iaa = IAAController::instance();
  iaa.setServices(&services);
  iaa.startEngine(&endpoint, 0);
  iaa.setStatus(3);
  double seconds = 0, sink = 0;
  for (auto _ : state) {
    // A thousand buffers' reads per reading of the clock, which costs more than one.
    const double t0 = threadSeconds();
    for (int i = 0; i < kBatch; ++i) {
      iaa.endpointProcessCycle();
      double tempo = 0;
      if (iaa.status() != 0 && iaa.hostTempo(&tempo)) sink += tempo;
      sink += iaa.framesOffset();
    }
    seconds += threadSeconds() - t0;
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio"] = seconds / (static_cast<double>(state.iterations()) * kBatch * kFrames / 44100.0);
  state.SetLabel(jack ? "JACK transport" : "fixed transport");
  iaa.setServices(nullptr);
  IAAController::resetForTests();
}

void renderTone(void* phase, float* l, float* r, uint32_t n) {
  double& p = *static_cast<double*>(phase);
  for (uint32_t i = 0; i < n; ++i, p += 2 * M_PI * 440 / 44100)
    l[i] = r[i] = static_cast<float>(0.5 * std::sin(p));
}

void BM_Converter48k(benchmark::State& state) {
  double phase = 0;
  tarvo::OutputRateConverter converter(48000, &renderTone, &phase);
  std::vector<float> l(kFrames), r(kFrames);
  double seconds = 0;
  for (auto _ : state) {
    const double t0 = threadSeconds();
    converter.process(l.data(), r.data(), kFrames);
    seconds += threadSeconds() - t0;
    benchmark::DoNotOptimize(l.data());
  }
  state.counters["ratio"] = seconds / (static_cast<double>(state.iterations()) * kFrames / 48000.0);
}

// Counts the buffers the engine renders.
struct Cycles : tarvo::TimingReceiver {
  std::atomic<int64_t> count{0};
  void timing(uint64_t, uint32_t) override { count.fetch_add(1); }
};

template <class Condition>
bool waitFor(Condition c) {
  for (int i = 0; i < 20000 && !c(); ++i) std::this_thread::sleep_for(std::chrono::microseconds(500));
  return c();
}

void BM_HostStartToPlay(benchmark::State& state) {
  std::unique_ptr<tarvo::JackAudioBackend> backend = tarvo::JackAudioBackend::tryConnect();
  if (!backend) {
    state.SkipWithError("no JACK server");
    return;
  }
  tarvo::JackAudioBackend* jack = backend.get();
  tarvo::AudioController controller(std::move(backend));
  auto cycles = std::make_shared<Cycles>();
  controller.addTimingReceiver(cycles);
  std::string error;
  if (!controller.start(&error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  Services services;
  IAAController::resetForTests();
  IAAController& iaa = IAAController::instance();
  iaa.setServices(&services);
  iaa.startEngine(jack, 0);
  jack_status_t status{};
  jack_client_t* host = jack_client_open("BenchHost", JackNoStartServer, &status);
  jack_port_t* in = jack_port_register(host, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_activate(host);
  jack_connect(host, jack->outputPortName(0).c_str(), jack_port_name(in));
  if (!waitFor([&] { return iaa.isConnected(); })) state.SkipWithError("the host did not connect");
  double buffers = 0;
  for (auto _ : state) {
    jack_transport_stop(host);
    waitFor([&] { return iaa.status() == 0; });
    const int64_t from = cycles->count.load();
    jack_transport_start(host);
    waitFor([&] { return iaa.status() == 1; });  // set as playFromIAA goes to the main thread
    buffers += static_cast<double>(cycles->count.load() - from);
  }
  state.counters["buffers"] = buffers / static_cast<double>(state.iterations());
  jack_transport_stop(host);
  jack_client_close(host);
  controller.close();
  iaa.setServices(nullptr);
  IAAController::resetForTests();
}

}  // namespace

BENCHMARK(BM_InterAppReads)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_Converter48k)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_HostStartToPlay)->Iterations(benchSmokeCount(20))->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
