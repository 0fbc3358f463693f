// A live recording adds nothing to the render thread's costs but an append:
// with the wired engine rendering on a real thread, the output receiver
// writing every buffer into the recorder's ring and asking for disk checks,
// the render thread neither allocates, frees nor locks. Counted with this
// executable's replaced allocator and lock functions (RenderThreadTest.cpp).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audioengine/EngineFixture.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/RunLoop.h"

namespace realtimecounters {
extern thread_local bool inRender;
extern std::atomic<int> renderAllocations;
extern std::atomic<int> renderFrees;
extern std::atomic<int> renderLocks;
}  // namespace realtimecounters

using namespace enginetest;
namespace rc = realtimecounters;

class RecordingRender : public EngineTest {};

TEST_F(RecordingRender, ALiveRecordingNeitherAllocatesNorLocksOnTheRenderThread) {
  tarvo::RunLoop::main().useManualClock(true);
  SessionManager::resetForTests();
  Sequencer::resetForTests();
  AudioEngine::resetForTests();
  LiveRecController::resetForTests();
  AudioEngine& e = AudioEngine::instance();
  e.setBackendFactory(backendFactory);
  auto wiring = std::make_unique<EngineWiring>(e, Sequencer::instance());
  wiring->attach();
  e.initEngine();
  auto session = std::make_shared<Session>("recording");
  SessionManager::instance().setCurrentSession(session);
  e.setCurrentSession(session);
  wiring->updateEnginePartsWithSession();
  ASSERT_TRUE(e.isRunning());
  e.loadAudioData(0, "ramp_1", {});
  wiring->transport().play();
  e.playSound(0, 1, 1, 1, 0.5f, true, true);

  LiveRecController& live = LiveRecController::instance();
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(live.start());
  rc::renderAllocations = 0;
  rc::renderFrees = 0;
  rc::renderLocks = 0;
  tarvo::OfflineAudioBackend& backend = *e.offlineBackend();
  std::atomic<bool> done{false};
  std::thread render([&] {
    std::vector<float> l(512), r(512);
    rc::inRender = true;
    for (int i = 0; i < 400; ++i) backend.pull(l.data(), r.data(), 512);
    rc::inRender = false;
    done = true;
  });
  while (!done.load()) {
    wiring->exportChannel().drainEvents();
    std::this_thread::yield();
  }
  render.join();
  EXPECT_EQ(rc::renderAllocations.load(), 0);
  EXPECT_EQ(rc::renderFrees.load(), 0);
  EXPECT_EQ(rc::renderLocks.load(), 0);
  live.stop();
  std::vector<float> l(512), r(512);
  backend.pull(l.data(), r.data(), 512);
  wiring->exportChannel().drainEvents();
  EXPECT_FALSE(live.isRecording);
  EXPECT_GE(live.lastFramesWritten(), 390u * 512u) << "the buffers were recorded";

  e.stopEngine();
  wiring.reset();
  LiveRecController::resetForTests();
  AudioEngine::resetForTests();
  SessionManager::resetForTests();
  tarvo::RunLoop::main().resetForTests();
}
