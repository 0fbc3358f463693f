// Transport: the order of the collaborators' calls, the interface updates
// posted from the main queue, the export recorder stopped with playback, the
// inter-app host's start only on the stage page; the metronome flag and the
// background setting.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/BackgroundModeSetting.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/sequencer/Transport.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using Strings = std::vector<std::string>;

// Runs Transport with a real Sequencer and export controller and a host that only writes down what
// it is asked to do. Host calls land in `calls` at once and in order, so comparing the whole list
// checks sequence as well as presence. Notifications land in `posted`: those sent directly appear
// immediately, those queued on the main run loop only after flush(). Since the host's stage
// functions never touch the sequencer, a test that needs it running after a stage start must play
// it itself.
struct RecordingHost : TransportHost {
  Strings calls;
  int page = 0;
  void midiPlay() override { calls.push_back("midiPlay"); }
  void midiStop() override { calls.push_back("midiStop"); }
  void iaaPlay() override { calls.push_back("iaaPlay"); }
  void iaaStop() override { calls.push_back("iaaStop"); }
  void effectControllerPlay() override { calls.push_back("effectsPlay"); }
  void setIdleTimerDisabled(bool d) override { calls.push_back(d ? "idleOff" : "idleOn"); }
  int currentPage() const override { return page; }
  void stagePlay() override { calls.push_back("stagePlay"); }
  void stagePause() override { calls.push_back("stagePause"); }
};

struct TransportTest : ::testing::Test {
  std::string home;
  Sequencer seq;
  ExportRecController exportRec;
  RecordingHost host;
  // Built from the three members above, so it has to be declared after them.
  Transport transport{seq, exportRec, host};
  Strings posted;
  std::vector<tarvo::ObserverToken> tokens;

  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/tarvo_transport_XXXXXX";
    home = mkdtemp(tmpl);
    // Both variables are set before the resets below, so paths and defaults looked up afterwards
    // lead to the temporary folder and not to the user's own files.
    setenv("TARVO_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    SessionManager::resetForTests();
    SessionManager::instance().setCurrentSession(std::make_shared<Session>("t"));
    // The sequencer and SessionManager share one Session, as the metronome test reads it through
    // the manager.
    seq.updateWithSession(SessionManager::instance().currentSession());
    for (const char* n :
         {EngineNotifications::kUpdateLcdBpm, EngineNotifications::kUpdatePlayButtonDisplay,
          EngineNotifications::kUpdateSequencerTimer, EngineNotifications::kStagetoolsPlaypauseUpdate,
          EngineNotifications::kUpdateAudioBackground, EngineNotifications::kSequencerStartsPlaying,
          EngineNotifications::kSequencerStopsPlaying}) {
      tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
          n, [this](const tarvo::Notification& note) { posted.push_back(note.name); }));
    }
  }
  void TearDown() override {
    tokens.clear();
    SessionManager::resetForTests();
    tarvo::UserDefaults::resetForTests();
    std::filesystem::remove_all(home);
  }
  // Advancing by 0 runs what is already due without moving the clock. The result also holds names
  // posted directly since the last flush, and the swap leaves `posted` empty for the next one.
  Strings flush() {
    tarvo::RunLoop::main().advance(0);
    Strings out;
    out.swap(posted);
    return out;
  }
};

TEST_F(TransportTest, PlayStartsEverythingInOrderAndPostsLater) {
  transport.play();
  EXPECT_TRUE(seq.isPlaying());
  EXPECT_EQ(host.calls, (Strings{"midiPlay", "iaaPlay", "effectsPlay", "idleOff"}));
  EXPECT_EQ(posted, (Strings{EngineNotifications::kSequencerStartsPlaying}))
      << "the interface updates come from the main queue";
  // The first name is the one already seen above, which has not been flushed yet; the two
  // interface updates follow it.
  EXPECT_EQ(flush(),
            (Strings{EngineNotifications::kSequencerStartsPlaying, EngineNotifications::kUpdateLcdBpm,
                     EngineNotifications::kUpdatePlayButtonDisplay}));
  host.calls.clear();
  transport.play();
  EXPECT_TRUE(host.calls.empty()) << "play while playing does nothing";
}

TEST_F(TransportTest, StopAlsoStopsTheExportRecorder) {
  transport.play();
  flush();
  host.calls.clear();
  // The flags are set by hand, without starting a recording; stop() has to lower both.
  exportRec.isUp = true;
  exportRec.isRecording = true;
  transport.stop();
  EXPECT_FALSE(seq.isPlaying());
  EXPECT_FALSE(exportRec.isRecording);
  EXPECT_FALSE(exportRec.isUp);
  // iaaStop is expected twice, before and after midiStop, so merging the two calls fails here.
  EXPECT_EQ(host.calls, (Strings{"iaaStop", "midiStop", "iaaStop", "idleOn"}));
  EXPECT_EQ(flush(), (Strings{EngineNotifications::kSequencerStopsPlaying,
                              EngineNotifications::kUpdatePlayButtonDisplay,
                              EngineNotifications::kUpdateSequencerTimer}));
  host.calls.clear();
  transport.stop();
  // The MIDI entry point follows the same rule and sends nothing back to the host when playback is
  // already stopped.
  transport.stopFromMidi();
  EXPECT_TRUE(host.calls.empty()) << "stop while stopped does nothing";
}

TEST_F(TransportTest, NoInterfacePostsWhileTheExportRecords) {
  exportRec.isRecording = true;
  transport.playFromMidi();
  EXPECT_TRUE(seq.isPlaying());
  // The sequencer posts its own start notification directly, so it still arrives; only Transport's
  // queued updates are held back.
  EXPECT_EQ(flush(), (Strings{EngineNotifications::kSequencerStartsPlaying}));
}

TEST_F(TransportTest, PlayPauseToggles) {
  transport.playPause();
  EXPECT_TRUE(seq.isPlaying());
  transport.playPause();
  EXPECT_FALSE(seq.isPlaying());
}

TEST_F(TransportTest, InterAppHostStartsOnlyOnTheStagePage) {
  transport.playFromIAA();
  // With `page` at 0 the request is dropped entirely: no host call, no notification and no start.
  EXPECT_TRUE(host.calls.empty());
  EXPECT_TRUE(flush().empty());
  host.page = 1;
  transport.playFromIAA();
  // On page 1 the start is handed to the stage. None of the calls a plain play() makes appear in
  // the list.
  EXPECT_EQ(host.calls, (Strings{"stagePlay"}));
  // Read without flush(), so this notification is sent directly and not queued.
  EXPECT_EQ(posted, (Strings{EngineNotifications::kStagetoolsPlaypauseUpdate}));
  transport.stopFromIAA();
  EXPECT_EQ(host.calls, (Strings{"stagePlay"})) << "the fake stage did not start the sequencer";
  // Started directly, because stopFromIAA passes the stop on only while the sequencer is playing.
  seq.play();
  transport.stopFromIAA();
  EXPECT_EQ(host.calls.back(), "stagePause");
}

TEST_F(TransportTest, MetronomeIsOnlyStoredInTheSession) {
  EXPECT_FALSE(transport.metronomeIsOn());
  transport.setMetronomeOn();
  // Read from the Session itself, to show that the flag lives there and not in Transport.
  EXPECT_TRUE(SessionManager::instance().currentSession()->metronomeIsOn());
  EXPECT_TRUE(transport.metronomeIsOn());
  transport.setMetronomeOff();
  EXPECT_FALSE(transport.metronomeIsOn());
}

TEST_F(TransportTest, BackgroundSetting) {
  EXPECT_FALSE(BackgroundModeSetting::getAudioBackgroundOn());
  BackgroundModeSetting::setAudioBackgroundOn();
  EXPECT_EQ(posted, (Strings{EngineNotifications::kUpdateAudioBackground}));
  // Drops the values held in memory, so the next read has to find the setting in the file.
  tarvo::UserDefaults::resetForTests();
  EXPECT_TRUE(BackgroundModeSetting::getAudioBackgroundOn()) << "synchronized to the defaults file";
  BackgroundModeSetting::setAudioBackgroundOff();
  EXPECT_FALSE(BackgroundModeSetting::getAudioBackgroundOn());
}

}  // namespace
