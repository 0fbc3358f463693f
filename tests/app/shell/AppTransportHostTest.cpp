// The app's transport host: a host's start and stop reach the current stage
// through the transport on the stage page, and nothing on the home page.
#include <gtest/gtest.h>

#include <memory>

#include "app/home/HomeFakes.h"
#include "app/shell/AppTransportHost.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/SessionManager.h"
#include "stage/world/MStage.h"

namespace {
struct AppTransportHostTest : HomeFixture {
  AppTransportHost host;
  std::unique_ptr<EngineWiring> wiring;

  void SetUp() override {
    HomeFixture::SetUp();
    AudioEngine::resetForTests();
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    wiring = std::make_unique<EngineWiring>(AudioEngine::instance(), Sequencer::instance(), &host);
    wiring->attach();
  }
  void TearDown() override {
    UIController::instance().stage.reset();
    wiring.reset();
    Sequencer::resetForTests();
    SessionManager::resetForTests();
    AudioEngine::resetForTests();
    HomeFixture::TearDown();
  }
  MStage& stagepage() {
    UIController::instance().currentpage = 1;
    UIController::instance().stage = std::make_shared<MStage>(0);
    return *UIController::instance().stage;
  }
  bool playing() { return Sequencer::instance().isPlaying(); }
};
}  // namespace

TEST_F(AppTransportHostTest, AnswersThePageShowing) {
  EXPECT_EQ(host.currentPage(), 0);
  UIController::instance().currentpage = 1;
  EXPECT_EQ(host.currentPage(), 1);
}

TEST_F(AppTransportHostTest, HostStartAndStopPlayAndPauseTheStageOnTheStagePage) {
  MStage& stage = stagepage();
  ASSERT_TRUE(stage.paused);
  NoteRecorder notes({EngineNotifications::kStagetoolsPlaypauseUpdate});
  // The stage's play starts the sequencer through the engine, once.
  wiring->transport().playFromIAA();
  EXPECT_FALSE(stage.paused);
  EXPECT_TRUE(playing());
  EXPECT_EQ(notes.notes.size(), 2u);  // the stage's and the transport's
  wiring->transport().stopFromIAA();
  EXPECT_TRUE(stage.paused);
  EXPECT_FALSE(playing());
  EXPECT_EQ(notes.notes.size(), 4u);
}

TEST_F(AppTransportHostTest, OnTheHomePageTheHostReachesNoStage) {
  MStage& stage = stagepage();
  UIController::instance().currentpage = 0;
  wiring->transport().playFromIAA();
  EXPECT_TRUE(stage.paused);
  EXPECT_FALSE(playing());
  // The home page has no current stage at all.
  UIController::instance().stage.reset();
  wiring->transport().playFromIAA();
  EXPECT_FALSE(playing());
}

TEST_F(AppTransportHostTest, WithoutAStageTheStagePageCallsDoNothing) {
  UIController::instance().currentpage = 1;
  wiring->transport().playFromIAA();
  EXPECT_FALSE(playing());
  host.stagePause();
  EXPECT_FALSE(playing());
}
