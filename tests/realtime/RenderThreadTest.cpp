// Proves the render path neither allocates, frees nor locks while 30 voices play
// with both sends, a timing receiver, an output receiver and an effect-return
// renderer attached, and while the main thread keeps sending notes and reloading
// samples; and while the main thread switches the pitch filter of the voice
// group on and off and moves its rate.
//
// How: this executable replaces the global operator new/delete and the pthread
// mutex and rwlock entry points with counting versions that forward to the real
// ones; they count only on a thread that set the thread_local `inRender` flag.
// The render thread is a real thread pulling the offline back end.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include "audioengine/EngineFixture.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/interapp/InterAppFakes.h"
#include "platform/audio/JackAudioBackend.h"
#include "platform/audio/JackTestHost.h"
#include "platform/audio/JackTestServer.h"

// Shared with the other render-path tests of this executable.
namespace realtimecounters {
thread_local bool inRender = false;
std::atomic<int> renderAllocations{0};
std::atomic<int> renderFrees{0};
std::atomic<int> renderLocks{0};
}  // namespace realtimecounters

namespace {

using namespace realtimecounters;

void* countedAlloc(size_t n) {
  if (inRender) renderAllocations.fetch_add(1);
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}

void countedFree(void* p) {
  if (!p) return;
  if (inRender) renderFrees.fetch_add(1);
  std::free(p);
}

template <class Fn>
Fn realFunction(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

using MutexFn = int (*)(pthread_mutex_t*);
using RwFn = int (*)(pthread_rwlock_t*);
// Resolved before main, so the first lock inside the render thread does not call dlsym.
MutexFn realMutexLock = realFunction<MutexFn>("pthread_mutex_lock");
MutexFn realMutexTrylock = realFunction<MutexFn>("pthread_mutex_trylock");
RwFn realRdlock = realFunction<RwFn>("pthread_rwlock_rdlock");
RwFn realWrlock = realFunction<RwFn>("pthread_rwlock_wrlock");

}  // namespace

void* operator new(size_t n) {
  return countedAlloc(n);
}
void* operator new[](size_t n) {
  return countedAlloc(n);
}
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (inRender) renderAllocations.fetch_add(1);
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  if (inRender) renderAllocations.fetch_add(1);
  return std::malloc(n ? n : 1);
}
void* operator new(size_t n, std::align_val_t a) {
  if (inRender) renderAllocations.fetch_add(1);
  void* p = std::aligned_alloc(static_cast<size_t>(a),
                               (n + static_cast<size_t>(a) - 1) & ~(static_cast<size_t>(a) - 1));
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](size_t n, std::align_val_t a) {
  return operator new(n, a);
}
void operator delete(void* p) noexcept {
  countedFree(p);
}
void operator delete[](void* p) noexcept {
  countedFree(p);
}
void operator delete(void* p, size_t) noexcept {
  countedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
  countedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  countedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  countedFree(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept {
  countedFree(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept {
  countedFree(p);
}

extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
  if (inRender) renderLocks.fetch_add(1);
  // Libraries' constructors may lock before this file's initialisers ran.
  if (!realMutexLock) realMutexLock = realFunction<MutexFn>("pthread_mutex_lock");
  return realMutexLock(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
  if (inRender) renderLocks.fetch_add(1);
  // Libraries' constructors may lock before this file's initialisers ran.
  if (!realMutexTrylock) realMutexTrylock = realFunction<MutexFn>("pthread_mutex_trylock");
  return realMutexTrylock(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  if (inRender) renderLocks.fetch_add(1);
  // Libraries' constructors may lock before this file's initialisers ran.
  if (!realRdlock) realRdlock = realFunction<RwFn>("pthread_rwlock_rdlock");
  return realRdlock(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  if (inRender) renderLocks.fetch_add(1);
  // Libraries' constructors may lock before this file's initialisers ran.
  if (!realWrlock) realWrlock = realFunction<RwFn>("pthread_rwlock_wrlock");
  return realWrlock(l);
}
}

using namespace enginetest;

namespace {

struct Returns : EffectReturnRenderer {
  void renderEffectReturn(int effect, float* l, float* r, uint32_t n) override {
    AudioEngine& e = AudioEngine::instance();
    for (int g = 0; g < 4; ++g)
      for (uint32_t i = 0; i < n; ++i) {
        l[i] += 0.35f * e.auxBuffer(effect, g).left()[i];
        r[i] += 0.35f * e.auxBuffer(effect, g).right()[i];
      }
  }
};
struct Timing : tarvo::TimingReceiver {
  std::atomic<int> calls{0};
  void timing(uint64_t, uint32_t) override { calls.fetch_add(1, std::memory_order_relaxed); }
};
// Keeps the peak of the whole run: the last buffers may be silent when a
// sample reload lands at the end.
struct Output : tarvo::OutputReceiver {
  std::atomic<float> peak{0};
  void receive(uint64_t, const float* l, const float*, uint32_t n) override {
    float p = peak.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < n; ++i) p = std::max(p, std::fabs(l[i]));
    peak.store(p, std::memory_order_relaxed);
  }
};

}  // namespace

class RenderThread : public EngineTest {};

TEST_F(RenderThread, ThirtyVoicesWithSendsNeitherAllocateNorLock) {
  writeSample(bundle / "tone_1.caf", 44100, [](int, int i) { return 0.01f * static_cast<float>(i % 100); });
  auto timingNode = std::make_shared<Timing>();
  auto outputNode = std::make_shared<Output>();
  Timing& timing = *timingNode;
  Output& output = *outputNode;
  AudioEngine::resetForTests();
  AudioEngine::instance().setSequencerChannelFactory([&] { return timingNode; });
  AudioEngine::instance().setExportChannelFactory([&] { return outputNode; });
  AudioEngine& e = startEngineKeepingWiring();
  for (int s = 0; s < 24; ++s) e.loadAudioData(s, "tone_1", {});
  Returns returns;
  e.setEffectReturnRenderer(&returns);
  for (int v = 0; v < 30; ++v)
    e.playSound(v % 24, 0.5f, 0.5f + 0.05f * v, v % 2 ? 1.0f : 0.7f, 0.3f, true, true);

  // Control: the counters do count on a flagged thread.
  std::thread([] {
    inRender = true;
    // Through a volatile pointer: the optimiser may drop a new whose result
    // goes straight to delete.
    static int* volatile kept;
    kept = new int(1);
    delete kept;
    std::mutex m;
    m.lock();
    m.unlock();
    inRender = false;
  }).join();
  ASSERT_EQ(renderAllocations.load(), 1);
  ASSERT_EQ(renderFrees.load(), 1);
  ASSERT_GE(renderLocks.load(), 1);
  renderAllocations = 0;
  renderFrees = 0;
  renderLocks = 0;

  tarvo::OfflineAudioBackend* backend = e.offlineBackend();
  std::atomic<bool> done{false};
  std::thread render([&] {
    std::vector<float> l(2048), r(2048);  // the device's own buffers, made before rendering
    inRender = true;
    for (int i = 0; i < 400; ++i) backend->pull(l.data(), r.data(), i % 7 == 0 ? 2048 : 256);
    inRender = false;
    done = true;
  });
  // Meanwhile the main thread keeps playing notes, as collisions would, and now and
  // then swaps a kit's samples; replaced buffers are freed from the main loop once no
  // render cycle can read them (AddressSanitizer catches a buffer freed too early).
  int notes = 0;
  while (!done.load()) {
    e.playSound(notes % 24, 0.5f, 1.0f + (notes % 5) * 0.1f, 0.8f, 0.6f, notes % 2 == 0, true);
    if (notes % 50 == 0) e.loadAudioData(notes % 24, "tone_1", {});
    e.pollRenderNews();
    ++notes;
    std::this_thread::yield();
  }
  render.join();
  EXPECT_EQ(renderAllocations.load(), 0);
  EXPECT_EQ(renderFrees.load(), 0);
  EXPECT_EQ(renderLocks.load(), 0);
  EXPECT_EQ(timing.calls.load(), 400);
  EXPECT_GT(output.peak.load(), 0.0f);
  e.setEffectReturnRenderer(nullptr);
}

TEST_F(RenderThread, ThePitchFilterSwitchedAndMovedWhileRenderingNeitherAllocatesNorLocks) {
  writeSample(bundle / "tone_1.caf", 44100, [](int, int i) { return 0.01f * static_cast<float>(i % 100); });
  AudioEngine& e = startEngine();
  for (int s = 0; s < 24; ++s) e.loadAudioData(s, "tone_1", {});
  for (int v = 0; v < 30; ++v) e.playSound(v % 24, 0.5f, 1.0f, 1.0f, 0.5f, true, false);
  e.setPitchFX(true);
  e.setPitchFXVal(1.0f);
  renderAllocations = 0;
  renderFrees = 0;
  renderLocks = 0;

  tarvo::OfflineAudioBackend* backend = e.offlineBackend();
  std::atomic<bool> done{false};
  std::thread render([&] {
    std::vector<float> l(4096), r(4096);
    inRender = true;
    for (int i = 0; i < 300; ++i) backend->pull(l.data(), r.data(), i % 5 == 0 ? 4096 : 256);
    inRender = false;
    done = true;
  });
  // The filter comes and goes under the render thread; a removed one is freed
  // from the main loop once no render cycle can reach it.
  int step = 0;
  while (!done.load()) {
    if (step % 7 == 0) e.setPitchFX(step % 14 != 0);
    e.setPitchFXVal(static_cast<float>(step % 11) / 10.0f);
    if (step % 3 == 0) e.playSound(step % 24, 0.5f, 1.0f, 1.0f, 0.5f, false, true);
    e.pollRenderNews();
    ++step;
    std::this_thread::yield();
  }
  render.join();
  EXPECT_EQ(renderAllocations.load(), 0);
  EXPECT_EQ(renderFrees.load(), 0);
  EXPECT_EQ(renderLocks.load(), 0);
  EXPECT_GT(step, 0);
}

namespace {

// On JACK's process thread: flags the thread for the counters once it runs,
// and asks the host's tempo through the inter-app record as the clock does.
struct JackThreadProbe : tarvo::TimingReceiver {
  std::atomic<int> cycles{0}, tempos{0};
  void timing(uint64_t, uint32_t) override {
    inRender = true;
    double tempo = 0;
    if (IAAController::instance().hostTempo(&tempo) && tempo == 90) tempos.fetch_add(1);
    cycles.fetch_add(1);
  }
};

}  // namespace

// JACK's process thread, at 48 kHz through the rate converter, while a host
// plays at 90 BPM and the main thread keeps playing notes: the inter-app
// controller's transport check, the host record's procedures and the engine's
// render allocate and free nothing there.
TEST_F(RenderThread, TheJackProcessThreadAllocatesNothingWhileTheHostPlays) {
  TARVO_REQUIRE_JACKD(48000);
  writeSample(bundle / "tone_1.caf", 44100, [](int, int i) { return 0.01f * static_cast<float>(i % 100); });
  tarvo::JackAudioBackend::resetForTests();
  IAAController::resetForTests();
  interapptest::FakeServices services;
  IAAController& iaa = IAAController::instance();
  iaa.setServices(&services);
  auto probe = std::make_shared<JackThreadProbe>();
  AudioEngine::resetForTests();
  AudioEngine::instance().setSequencerChannelFactory([&] { return probe; });
  backendFactory = [] { return tarvo::JackAudioBackend::tryConnect(); };
  AudioEngine& e = startEngineKeepingWiring();
  auto* jack = dynamic_cast<tarvo::JackAudioBackend*>(&e.audioController()->backend());
  ASSERT_NE(jack, nullptr);
  ASSERT_TRUE(e.audioController()->running());
  iaa.startEngine(jack, 0);
  for (int s = 0; s < 24; ++s) e.loadAudioData(s, "tone_1", {});

  JackTestHost host;
  ASSERT_TRUE(host.ok());
  host.setTempo(90);
  ASSERT_TRUE(host.connectFrom(jack->outputPortName(0), jack->outputPortName(1)));
  ASSERT_TRUE(waitUntil([&] { return iaa.isConnected(); }));
  host.start();
  ASSERT_TRUE(waitUntil([&] { return iaa.status() == 1 && probe->tempos.load() > 0; }));
  renderAllocations = 0;
  renderFrees = 0;
  const int from = probe->cycles.load();
  int notes = 0;
  while (probe->cycles.load() < from + 400) {
    e.playSound(notes % 24, 0.5f, 1.0f, 0.8f, 0.5f, notes % 2 == 0, true);
    e.pollRenderNews();
    ++notes;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(renderAllocations.load(), 0);
  EXPECT_EQ(renderFrees.load(), 0);
  EXPECT_GT(host.peak(), 0.0f);
  host.stop();
  host.close();
  e.shutdown();
  services.runMain();
  IAAController::resetForTests();
}
