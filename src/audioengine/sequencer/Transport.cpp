// Transport: see Transport.h.
#include "audioengine/sequencer/Transport.h"

#include <string>

#include "audioengine/EngineNotifications.h"
#include "audioengine/recording/RecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {
// An asynchronous post from the main queue.
void postLater(const char* name) {
  // The name is copied into the closure, which runs later and so does not depend on the caller's
  // pointer.
  std::string n = name;
  tarvo::RunLoop::main().performOnMain([n] { tarvo::NotificationCenter::defaultCenter().post(n); });
}
}  // namespace

Transport::Transport(Sequencer& sequencer, RecController& exportController, TransportHost& host)
    : seq_(sequencer), export_(exportController), host_(host) {}

void Transport::playPause() {
  if (seq_.isPlaying())
    stop();
  else
    play();
}

void Transport::play() {
  if (seq_.isPlaying()) return;
  // MIDI and the inter-app host are told before the sequencer starts. A start that comes from MIDI
  // enters at playCommon and so skips both calls.
  host_.midiPlay();
  host_.iaaPlay();
  playCommon();
}

void Transport::playCommon() {
  host_.effectControllerPlay();
  seq_.play();
  host_.setIdleTimerDisabled(true);
  // While the export controller is recording, the tempo and play button displays are not
  // refreshed.
  if (!export_.isRecording) {
    postLater(EngineNotifications::kUpdateLcdBpm);
    postLater(EngineNotifications::kUpdatePlayButtonDisplay);
  }
}

void Transport::stop() {
  if (!seq_.isPlaying()) return;
  host_.iaaStop();
  stopCommon();
}

void Transport::stopFromMidi() {
  if (seq_.isPlaying()) stopCommon();
}

void Transport::stopCommon() {
  // This method is public, so it repeats its callers' check: a direct call on a stopped sequencer
  // must not stop the collaborators or post updates.
  if (!seq_.isPlaying()) return;
  host_.midiStop();
  host_.iaaStop();
  // The export is ended while the sequencer is still playing.
  export_.stop();
  seq_.stop();
  host_.setIdleTimerDisabled(false);
  postLater(EngineNotifications::kUpdatePlayButtonDisplay);
  postLater(EngineNotifications::kUpdateSequencerTimer);
}

void Transport::playFromIAA() {
  // A host's start counts on the stage page alone. It goes through the stage rather than play(),
  // and the notification is posted directly instead of being queued by postLater.
  if (host_.currentPage() != 1 || seq_.isPlaying()) return;
  host_.stagePlay();
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kStagetoolsPlaypauseUpdate);
}

void Transport::stopFromIAA() {
  if (host_.currentPage() != 1 || !seq_.isPlaying()) return;
  host_.stagePause();
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kStagetoolsPlaypauseUpdate);
}

void Transport::setMetronomeOn() {
  if (auto s = SessionManager::instance().currentSession()) s->setMetronomeIsOn(true);
}

void Transport::setMetronomeOff() {
  if (auto s = SessionManager::instance().currentSession()) s->setMetronomeIsOn(false);
}

bool Transport::metronomeIsOn() const {
  auto s = SessionManager::instance().currentSession();
  // Without a current session the metronome reads as off, and the two setters do nothing.
  return s && s->metronomeIsOn();
}
