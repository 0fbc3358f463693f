// The render path reaches what it needs through references taken before the
// engine started, never through a singleton's instance(), which could make the
// object on the render thread if it did not exist yet.
//
// How: this executable is linked with the singletons' instance() functions
// wrapped (see tests/CMakeLists.txt); the wrappers count the calls made on a
// thread that set the thread_local `onRenderThread` flag, then forward.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "audioengine/EngineFixture.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/RunLoop.h"

namespace {
thread_local bool onRenderThread = false;
std::atomic<int> renderLookups{0};
}  // namespace

// Declared with C linkage to match the linker's names; a returned reference
// is passed as a pointer, so the wrappers speak in pointers.
#define TARVO_WRAP_INSTANCE(Class, mangled)         \
  extern "C" Class* __real_##mangled();             \
  extern "C" Class* __wrap_##mangled() {            \
    if (onRenderThread) renderLookups.fetch_add(1); \
    return __real_##mangled();                      \
  }
TARVO_WRAP_INSTANCE(AudioEngine, _ZN11AudioEngine8instanceEv)
TARVO_WRAP_INSTANCE(SessionManager, _ZN14SessionManager8instanceEv)
TARVO_WRAP_INSTANCE(Sequencer, _ZN9Sequencer8instanceEv)
TARVO_WRAP_INSTANCE(ExportRecController, _ZN19ExportRecController8instanceEv)
TARVO_WRAP_INSTANCE(LiveRecController, _ZN17LiveRecController8instanceEv)
#undef TARVO_WRAP_INSTANCE

using namespace enginetest;

class RenderHooks : public EngineTest {};

TEST_F(RenderHooks, TheWiredRenderPathLooksUpNoSingleton) {
  tarvo::RunLoop::main().useManualClock(true);
  SessionManager::resetForTests();
  Sequencer::resetForTests();
  AudioEngine::resetForTests();
  AudioEngine& e = AudioEngine::instance();
  e.setBackendFactory(backendFactory);
  auto wiring = std::make_unique<EngineWiring>(e, Sequencer::instance());
  wiring->attach();
  e.initEngine();
  auto session = std::make_shared<Session>("hooks");
  SessionManager::instance().setCurrentSession(session);
  e.setCurrentSession(session);
  wiring->updateEnginePartsWithSession();
  ASSERT_TRUE(e.isRunning());
  e.loadAudioData(0, "ramp_1", {});
  wiring->transport().play();
  e.playSound(0, 1, 1, 1, 0.5f, true, true);

  // Control: the wrappers count on a flagged thread.
  onRenderThread = true;
  SessionManager::instance();
  onRenderThread = false;
  ASSERT_EQ(renderLookups.load(), 1);
  renderLookups = 0;

  // Steps run, voices play, the output receiver and the clock call their hooks.
  tarvo::OfflineAudioBackend& backend = *e.offlineBackend();
  std::vector<float> l(512), r(512);
  onRenderThread = true;
  for (int i = 0; i < 100; ++i) backend.pull(l.data(), r.data(), 512);
  onRenderThread = false;
  EXPECT_GT(Sequencer::instance().currentStepIndex(), 0);
  EXPECT_EQ(renderLookups.load(), 0);

  e.stopEngine();
  wiring.reset();
  AudioEngine::resetForTests();
  SessionManager::resetForTests();
  tarvo::RunLoop::main().resetForTests();
}
