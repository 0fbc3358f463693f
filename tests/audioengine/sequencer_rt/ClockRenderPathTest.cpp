// Proves the sequencer clock and the recording receiver neither allocate, free
// nor block on a lock on the render path, while steps, pattern and song-list
// changes, host tempo changes and a live recording all happen.
//
// How: this executable replaces the global operator new/delete and
// pthread_mutex_lock, _trylock and _unlock with counting versions that forward
// to the real ones; they count only while the thread_local `inRender` flag is
// set around the render-thread calls. A try_lock counts too: it never waits,
// but its unlock may wake a waiting thread, which costs a system call.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "audioengine/recording/AEExport.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/AESequencer.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

thread_local bool inRender = false;
std::atomic<int> allocations{0};
std::atomic<int> frees{0};
std::atomic<int> locks{0};

void* countedAlloc(size_t n) {
  if (inRender) allocations.fetch_add(1);
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
void countedFree(void* p) {
  if (!p) return;
  if (inRender) frees.fetch_add(1);
  std::free(p);
}

using MutexFn = int (*)(pthread_mutex_t*);
MutexFn realMutexLock = reinterpret_cast<MutexFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
MutexFn realMutexTrylock = reinterpret_cast<MutexFn>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
MutexFn realMutexUnlock = reinterpret_cast<MutexFn>(dlsym(RTLD_NEXT, "pthread_mutex_unlock"));

}  // namespace

void* operator new(size_t n) {
  return countedAlloc(n);
}
void* operator new[](size_t n) {
  return countedAlloc(n);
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

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  if (inRender) locks.fetch_add(1);
  // Libraries' constructors may lock before this file's initialisers ran.
  if (!realMutexLock) realMutexLock = reinterpret_cast<MutexFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  return realMutexLock(m);
}
extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
  if (inRender) locks.fetch_add(1);
  if (!realMutexTrylock)
    realMutexTrylock = reinterpret_cast<MutexFn>(dlsym(RTLD_NEXT, "pthread_mutex_trylock"));
  return realMutexTrylock(m);
}
extern "C" int pthread_mutex_unlock(pthread_mutex_t* m) {
  if (inRender) locks.fetch_add(1);
  if (!realMutexUnlock) realMutexUnlock = reinterpret_cast<MutexFn>(dlsym(RTLD_NEXT, "pthread_mutex_unlock"));
  return realMutexUnlock(m);
}

namespace {

struct Host : SequencerClockHost {
  Session* session = nullptr;
  int64_t iaa = 3;
  double tempo = 120;
  bool isRunning() const override { return true; }
  void setBufferSize(int64_t) override {}
  void silenceOutput(uint32_t) override {}
  Session* currentSession() const override { return session; }
  int64_t iaaStatus() const override { return iaa; }
  bool iaaHostTempo(double* t) override {
    *t = tempo;
    return true;
  }
};

TEST(ClockRenderPath, NeitherAllocatesNorFreesNorLocks) {
  char tmpl[] = "/tmp/tarvo_rt_XXXXXX";
  const std::string home = mkdtemp(tmpl);
  setenv("TARVO_HOME", home.c_str(), 1);
  tarvo::AppPaths::resetForTests();
  tarvo::RunLoop::main().useManualClock(true);

  auto session = std::make_shared<Session>("rt");
  session->initSong();
  for (int p : {3, 5, 60, 7}) session->addSongPattern(p);
  session->setSongMode(1);
  session->setSwing(0.2f);
  Sequencer seq;
  seq.updateWithSession(session);
  Host host;
  host.session = session.get();
  AESequencer clock(seq, host);
  LiveRecController live;
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ExportRecController exportRec;
  AEExport receiver(host, seq, exportRec, live);
  ASSERT_TRUE(live.start());
  seq.play();

  std::vector<float> l(512, 0.25f), r(512, -0.25f);
  uint64_t hostTime = 0;
  // 480 buffers stay within the writer's ring even if its thread never ran.
  for (int buffer = 0; buffer < 480; ++buffer) {
    // Main thread between buffers: tempo, pattern and length changes.
    if (buffer % 60 == 30) host.tempo = (buffer / 60) % 2 ? 600 : 95;
    if (buffer % 45 == 20) seq.setBpm(buffer % 90 == 20 ? 133 : 121);
    if (seq.nextStepFrameIndex() != -1 && buffer % 3 == 0) {
      seq.setPatternSwitching(true);
      seq.setNextPatternIndex(buffer % 50);
      seq.setPatternSwitchStepIndex(0);
      seq.setPatternSwitchingTo32Steps(buffer % 2 == 0);
      seq.setPatternSwitchingTo16Steps(buffer % 2 != 0);
    }
    inRender = true;
    clock.timing(hostTime, 512);
    receiver.receive(hostTime, l.data(), r.data(), 512);
    inRender = false;
    hostTime += 11609977;
    clock.drainEvents();
    receiver.drainEvents();
  }
  EXPECT_GT(seq.readStepsCount() + seq.currentStepIndex(), 0);
  EXPECT_TRUE(live.isRecording);
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(frees.load(), 0);
  EXPECT_EQ(locks.load(), 0);
  live.stop();
  receiver.receive(hostTime, l.data(), r.data(), 512);
  receiver.drainEvents();
  EXPECT_EQ(live.lastFramesWritten(), 480u * 512u);
  std::filesystem::remove_all(home);
}

}  // namespace
