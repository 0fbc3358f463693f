// The offline export render through the wired engine: the pass runs on the
// main loop, pulling an offline back end in the device's place, writes exactly the
// pattern's frames, posts "EXPORT_END" once and gives the graph back to the
// device.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "audioengine/EngineFixture.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

using namespace enginetest;

class OfflinePassTest : public EngineTest {};

TEST_F(OfflinePassTest, APatternRendersOnTheMainLoopAndTheDeviceComesBack) {
  tarvo::RunLoop::main().useManualClock(true);
  SessionManager::resetForTests();
  Sequencer::resetForTests();
  AudioEngine::resetForTests();
  ExportRecController::resetForTests();
  AudioEngine& e = AudioEngine::instance();
  e.setBackendFactory(backendFactory);
  auto wiring = std::make_unique<EngineWiring>(e, Sequencer::instance());
  wiring->attach();
  e.initEngine();
  auto session = std::make_shared<Session>("Pass");
  session->setPatternStepCount(0, 16);
  SessionManager::instance().setCurrentSession(session);
  e.setCurrentSession(session);
  wiring->updateEnginePartsWithSession();
  Sequencer::instance().setBpm(120);
  ASSERT_TRUE(e.isRunning());
  tarvo::AudioBackend* device = &e.audioController()->backend();

  int ends = 0;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kExportEnd, [&](const tarvo::Notification&) { ++ends; });
  ExportRecController& exp = ExportRecController::instance();
  exp.freeSpace = [] { return uint64_t{1} << 40; };
  exp.open();
  ASSERT_TRUE(exp.start(0, 0, true));
  tarvo::RunLoop::main().advance(0.02);
  // A fast pass may have rendered whole, and its end been handled,
  // within that advance: then the pass is over and the device already back.
  if (ends == 0) {
    ASSERT_TRUE(exp.isRecording);
    EXPECT_NE(&e.audioController()->backend(), device) << "the offline pass took the device's place";
  }
  for (int i = 0; i < 20000 && ends == 0; ++i) {
    wiring->exportChannel().drainEvents();
    tarvo::RunLoop::main().advance(0);
    usleep(500);
  }
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(&e.audioController()->backend(), device) << "the device is back";
  SF_INFO info{};
  SNDFILE* f = sf_open(exp.filePath.c_str(), SFM_READ, &info);
  ASSERT_TRUE(f);
  sf_close(f);
  EXPECT_EQ(info.frames, 88200);
  exp.finish();
  exp.close();

  token = {};
  e.stopEngine();
  wiring.reset();
  ExportRecController::resetForTests();
  AudioEngine::resetForTests();
  SessionManager::resetForTests();
  tarvo::RunLoop::main().resetForTests();
}
