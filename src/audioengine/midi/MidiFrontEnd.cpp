// MIDI front end: see MidiFrontEnd.h.
#include "audioengine/midi/MidiFrontEnd.h"

#include <chrono>
#include <cmath>

#include "audioengine/EngineNotifications.h"
#include "audioengine/midi/MidiController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/audio/HostClock.h"
#include "platform/foundation/AccentFolding.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ThreadName.h"

namespace {

// Connects the MIDI back end to the sequencer, the learn map and the playback state. A scan
// rebuilds the connection lists, reads their marks from the stored settings and derives the send
// and receive flags from them. Packets are queued to the main thread, where clock-source bytes go
// to the receiver and channel messages to the learn map; the receiver's notifications then set
// tempo, start, stop and re-anchor the timeline. Outgoing notes and clocks leave through
// pumpOutput(), on a thread of its own if the options ask for one. setUp() must run once before
// use, after the controller holds its settings.
constexpr const char* kUnknownConnection = "unknown connection";

// The pointer leads into the vector itself, so it holds only until the next scan rebuilds that
// list.
MidiConnection* find(std::vector<MidiConnection>& list, uint32_t endpoint) {
  for (MidiConnection& c : list)
    if (c.endpoint == endpoint) return &c;
  return nullptr;
}

bool listed(const std::vector<tarvo::MidiEndpoint>& list, uint32_t endpoint) {
  for (const tarvo::MidiEndpoint& e : list)
    if (e.reference == endpoint) return true;
  return false;
}

// The index is signed so that -1 can be refused: a list of two accepts 0 and 1, and anything else
// gives the fallback text.
std::string displayName(const std::vector<MidiConnection>& list, int64_t index) {
  if (index < 0 || index >= static_cast<int64_t>(list.size())) return kUnknownConnection;
  return tarvo::foldAccents(list[static_cast<size_t>(index)].displayName);
}

}  // namespace

// Without given actions the pointer refers to the defaultActions_ member; given ones stay the
// caller's and must outlive this object. sender_ takes the raw back-end pointer, so backend_ has
// to stay declared before it.
MidiFrontEnd::MidiFrontEnd(MidiController& controller, std::unique_ptr<tarvo::MidiBackend> backend,
                           Options options)
    : controller_(controller),
      backend_(std::move(backend)),
      actions_(options.actions ? options.actions : &defaultActions_),
      startOutputThread_(options.startOutputThread),
      sender_(backend_.get()) {}

// Teardown order matters. The alive flag falls first so tasks still queued on main do nothing, and
// the output thread is joined before the back end it sends through is closed.
MidiFrontEnd::~MidiFrontEnd() {
  alive_->store(false);
  outputStopping_ = true;
  // Not joinable when the options asked for no thread, or when setUp() never ran.
  if (output_.joinable()) output_.join();
  stopSyncTimer();
  if (shutdownTimer_ != 0) tarvo::RunLoop::main().cancelTimer(shutdownTimer_);
  observers_.clear();
  if (clientOpen_) backend_->close();
}

void MidiFrontEnd::setUp() {
  sources_.clear();
  destinations_.clear();
  receivedClockPosted_ = receivedNotePosted_ = true;
  controller_.resetIndexes();
  receiver_.reset();
  sender_.setDestinations({});
  sender_.setTempo(120.0);
  sender_.setTempoSource([] { return static_cast<double>(Sequencer::instance().bpm()); });

  tarvo::NotificationCenter& center = tarvo::NotificationCenter::defaultCenter();
  // Wraps a member function so that it runs only for notifications whose object is this front
  // end's own receiver.
  auto fromReceiver = [this](void (MidiFrontEnd::*handler)()) {
    return [this, handler](const tarvo::Notification& n) {
      if (n.object.asObject().get() == &receiver_) (this->*handler)();
    };
  };
  observers_.push_back(center.addObserver(EngineNotifications::kMidiClockTempoSyncStarted,
                                          fromReceiver(&MidiFrontEnd::receiverStartedOrStoppedTempoSync)));
  observers_.push_back(center.addObserver(EngineNotifications::kMidiClockTempoSyncStopped,
                                          fromReceiver(&MidiFrontEnd::receiverStartedOrStoppedTempoSync)));
  observers_.push_back(center.addObserver(EngineNotifications::kMidiClockStarted,
                                          fromReceiver(&MidiFrontEnd::receiverStarted)));
  observers_.push_back(center.addObserver(EngineNotifications::kMidiClockStopped,
                                          fromReceiver(&MidiFrontEnd::receiverStopped)));
  observers_.push_back(center.addObserver(EngineNotifications::kMidiClockTempoChanged,
                                          fromReceiver(&MidiFrontEnd::receiverChangedTempo)));
  // These two take the notification from any object, unlike the filtered handlers above, and only
  // manage the shutdown timer.
  observers_.push_back(center.addObserver(EngineNotifications::kMidiClockTempoSyncStarted,
                                          [this](const tarvo::Notification&) { midiWentActive(); }));
  observers_.push_back(center.addObserver(EngineNotifications::kMidiClockTempoSyncStopped,
                                          [this](const tarvo::Notification&) { midiWentInactive(); }));

  // Passing this as listener lets news arrive from here on; endpointsChanged() and received() only
  // queue work to main, so nothing interrupts the rest of the set-up.
  clientOpen_ = backend_->open(kClientName, this);
  if (clientOpen_) {
    updateSources();
    updateDestinations();
  } else {
    TLOG("MIDI: the sequencer does not answer; no MIDI in or out");
  }
  actions_->disableIdleTimer();
  // Started last, so the thread first runs with the client state, the destinations and the tempo
  // source in place.
  if (startOutputThread_) {
    output_ = std::thread([this] { outputLoop(); });
    tarvo::ThreadName::set(output_, "midi-out");
  }
}

// --- endpoints ---

void MidiFrontEnd::reset() {
  if (clientOpen_) backend_->close();
  clientOpen_ = backend_->open(kClientName, this);
  if (!clientOpen_) TLOG("MIDI: the sequencer does not answer; no MIDI in or out");
  // Run even when the client failed to open: the scans then clear the lists and, with them, the
  // flags and the clock source.
  updateSources();
  updateDestinations();
}

void MidiFrontEnd::updateSources() {
  MidiSession& session = controller_.session();
  sources_.clear();
  if (clientOpen_) {
    for (const tarvo::MidiEndpoint& e : backend_->sources()) {
      // The client's own ports are left out, otherwise what it sends could come back as input.
      if (e.name == kClientName) continue;
      backend_->connectSource(e.reference);
      MidiConnection c = MidiConnection::initAsSource(e);
      // The new entry starts unmarked; the stored settings give it back the marks it had before
      // the scan.
      c.hasNotes = session.getMidiConnectionNotes(c);
      c.hasClocks = session.getMidiConnectionClocks(c);
      session.setMidiSourceWithNotes(c, c.hasNotes);
      session.setMidiSourceWithClocks(c, c.hasClocks);
      sources_.push_back(c);
      session.addConnection(c);
    }
  }
  // The receiver follows the clock-marked source, if the client lists it.
  MidiConnection none;
  // Starts at an unmarked connection, which selectClockSource() turns into 0, no source. If
  // several sources carry a stored clocks mark, the first in the list wins.
  const MidiConnection* clocked = &none;
  for (const MidiConnection& c : sources_)
    if (c.hasClocks) {
      clocked = &c;
      break;
    }
  selectClockSource(*clocked);
  updateReceiveFlags();
  postView();
}

// Same course as updateSources(), but nothing is connected, since destinations are only sent to.
void MidiFrontEnd::updateDestinations() {
  MidiSession& session = controller_.session();
  destinations_.clear();
  if (clientOpen_) {
    for (const tarvo::MidiEndpoint& e : backend_->destinations()) {
      if (e.name == kClientName) continue;
      MidiConnection c = MidiConnection::initAsDestination(e);
      c.hasNotes = session.getMidiConnectionNotes(c);
      c.hasClocks = session.getMidiConnectionClocks(c);
      session.setMidiDestinationWithNotes(c, c.hasNotes);
      session.setMidiDestinationWithClocks(c, c.hasClocks);
      destinations_.push_back(c);
      session.addConnection(c);
    }
  }
  // Both the flags and the sender's list come from destinations_, so they are refreshed after it
  // is complete.
  updateSendFlags();
  updateClockDestinations();
  postView();
}

std::string MidiFrontEnd::getSourceDisplayName(int64_t index) const {
  return displayName(sources_, index);
}

std::string MidiFrontEnd::getDestinationDisplayName(int64_t index) const {
  return displayName(destinations_, index);
}

bool MidiFrontEnd::hasNetworkDestination() const {
  for (const MidiConnection& c : destinations_)
    if (c.hasClocks && c.isNetworkSession) return true;
  return false;
}

void MidiFrontEnd::updateView() {
  tarvo::NotificationCenter::defaultCenter().postOnMain(EngineNotifications::kUpdateMidiView);
  controller_.session().doAutoSave();
}

void MidiFrontEnd::postView() {
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateMidiView);
}

MidiConnection* MidiFrontEnd::findSource(uint32_t endpoint) {
  return find(sources_, endpoint);
}

MidiConnection* MidiFrontEnd::findDestination(uint32_t endpoint) {
  return find(destinations_, endpoint);
}

// --- marks ---

void MidiFrontEnd::setMidiSourceWithNotes(uint32_t endpoint, bool on) {
  MidiConnection* c = findSource(endpoint);
  if (!c) return;
  c->hasNotes = on;
  controller_.session().setMidiSourceWithNotes(*c, on);
  updateReceiveFlags();
  controller_.session().doAutoSave();
  postView();
}

void MidiFrontEnd::setMidiSourceWithClocks(uint32_t endpoint, bool on) {
  MidiConnection* c = findSource(endpoint);
  if (!c) return;
  // Only one source may drive the tempo, so the mark is taken from the whole list before the
  // chosen one gets it. With A marked, switching B on leaves A off and B on, in the list and in
  // the settings. c stays valid because the entries change in place.
  for (MidiConnection& s : sources_) {
    s.hasClocks = false;
    controller_.session().setMidiSourceWithClocks(s, false);
  }
  c->hasClocks = on;
  controller_.session().setMidiSourceWithClocks(*c, on);
  selectClockSource(*c);
  updateReceiveFlags();
  controller_.session().doAutoSave();
  postView();
}

void MidiFrontEnd::setMidiDestinationWithNotes(uint32_t endpoint, bool on) {
  MidiConnection* c = findDestination(endpoint);
  if (!c) return;
  c->hasNotes = on;
  controller_.session().setMidiDestinationWithNotes(*c, on);
  updateSendFlags();
  controller_.session().doAutoSave();
  postView();
}

void MidiFrontEnd::setMidiDestinationWithClocks(uint32_t endpoint, bool on) {
  MidiConnection* c = findDestination(endpoint);
  if (!c) return;
  // Other destinations keep their marks: unlike the receiving side, clocks can go to several at
  // once.
  c->hasClocks = on;
  controller_.session().setMidiDestinationWithClocks(*c, on);
  updateClockDestinations();
  updateSendFlags();
  controller_.session().doAutoSave();
  postView();
}

void MidiFrontEnd::selectClockSource(const MidiConnection& c) {
  // The endpoint is checked against a fresh back-end list, so a marked source that has been
  // unplugged counts as none.
  const uint32_t source =
      c.hasClocks && clientOpen_ && listed(backend_->sources(), c.endpoint) ? c.endpoint : 0;
  // A rescan that finds the same source leaves the receiver alone, so plugging in another device
  // does not interrupt a clock being followed.
  if (source == clockSource_) return;
  clockSource_ = source;
  // Timing gathered from the previous source must not mix with the new one's.
  receiver_.reset();
}

void MidiFrontEnd::updateClockDestinations() {
  std::vector<uint32_t> list;
  if (clientOpen_) {
    const std::vector<tarvo::MidiEndpoint> listedNow = backend_->destinations();
    // Marked destinations the back end no longer lists are dropped here, though their marks
    // remain.
    for (const MidiConnection& c : destinations_)
      if (c.hasClocks && listed(listedNow, c.endpoint)) list.push_back(c.endpoint);
  }
  sender_.setDestinations(std::move(list));
}

void MidiFrontEnd::updateReceiveFlags() {
  bool notes = false, clocks = false;
  for (const MidiConnection& c : sources_) notes |= c.hasNotes, clocks |= c.hasClocks;
  MidiSyncState& s = controller_.state();
  s.receivesNotes = notes;
  s.receivesClocks = clocks;
  s.sentNotesLatency = 0;
}

void MidiFrontEnd::updateSendFlags() {
  bool clocks = false;
  std::vector<uint32_t> notes;
  for (const MidiConnection& c : destinations_) {
    if (c.hasNotes) notes.push_back(c.endpoint);
    clocks |= c.hasClocks;
  }
  MidiSyncState& s = controller_.state();
  s.sendsNotes = !notes.empty();
  s.sendsClocks = clocks;
  s.sentNotesLatency = 0;
  // The output thread walks this list while sending. The new one is built before the lock, which
  // then covers just the swap.
  std::lock_guard<std::mutex> lock(noteDestinationsMutex_);
  noteDestinations_ = std::move(notes);
}

// --- input ---

void MidiFrontEnd::endpointsChanged() {
  // The task holds its own share of the flag, so it can test it even after the front end is
  // destroyed; the test must come before any member is touched.
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  tarvo::RunLoop::main().performOnMain([this, alive] {
    if (!alive->load()) return;
    updateSources();
    updateDestinations();
  });
}

void MidiFrontEnd::received(uint32_t source, uint64_t hostTime, const uint8_t* bytes, size_t size) {
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  tarvo::RunLoop::main().performOnMain(
      [this, alive, source, hostTime, packet = std::vector<uint8_t>(bytes, bytes + size)] {
        if (alive->load()) receivedFromSource(source, packet.data(), packet.size(), hostTime);
      });
}

void MidiFrontEnd::receivedFromSource(uint32_t endpoint, const uint8_t* bytes, size_t size,
                                      uint64_t hostTime) {
  MidiConnection* found = findSource(endpoint);
  if (!found) return;
  // A copy, not the pointer: the receiver's notifications run handlers, and the marks must stay
  // readable even if one of them rebuilds sources_.
  const MidiConnection source = *found;
  // Clock bytes are fed in before the running and export checks, so those hold back the channel
  // messages below but not the clock.
  if (endpoint == clockSource_) receiver_.receive(bytes, size, hostTime);
  if (!receivedClockPosted_) {
    for (size_t i = 0; i < size; ++i)
      if (bytes[i] == 0xF8 || bytes[i] == 0xFA || bytes[i] == 0xFB || bytes[i] == 0xFC || bytes[i] == 0xF2) {
        receivedClockPosted_ = true;
        tarvo::NotificationCenter::defaultCenter().postOnMain(EngineNotifications::kReceivedMidiClock);
        break;
      }
  }
  if (!controller_.session().isRunning() || actions_->exportIsRecording()) return;
  // Incoming MIDI keeps the engine alive in the background.
  if (actions_->appIsInBackground() && actions_->engineIsRunning()) actions_->stopBackgroundTimer();
  const int32_t channel = controller_.session().channel();
  const bool omni = controller_.session().hasOmniOn();
  for (size_t i = 0; i < size; ++i) {
    const uint8_t status = bytes[i];
    // Stray data bytes and system messages (0xF0 and up) are stepped over one at a time. In C0 05
    // 90 3C 64 the first message fails the two-data-byte test below, 05 is skipped here, and the
    // note-on at index 2 is still found.
    if (status < 0x80 || status > 0xEF) continue;
    // Both data bytes must lie in the packet; a message cut short is dropped.
    if (i + 2 >= size || bytes[i + 1] >= 0x80 || bytes[i + 2] >= 0x80) continue;
    // The low four bits hold the channel counted from 0, as the setting does: 0x93 matches channel
    // 3. Omni replaces the channel match but not the notes mark.
    if (source.hasNotes && ((status & 0x0F) == channel || omni))
      handleMessage(source, status, bytes[i + 1], bytes[i + 2]);
    // Together with the loop's own step this moves three bytes on, from a status at 0 to index 3.
    i += 2;
  }
}

void MidiFrontEnd::handleMessage(const MidiConnection&, uint8_t status, uint8_t data1, uint8_t data2) {
  MidiMap& map = controller_.map();
  switch (status & 0xF0) {
    case 0x90:
      // In MIDI a note-on with velocity 0 means note-off, so it must neither bind nor play
      // anything.
      if (data2 == 0) return;
      if (!receivedNotePosted_) {
        receivedNotePosted_ = true;
        tarvo::NotificationCenter::defaultCenter().postOnMain(EngineNotifications::kReceivedMidiNote);
      }
      // While learning, a note is bound instead of played.
      if (map.getLearningOn())
        map.learnNote(data1);
      else
        map.playMapping(data1, 1.0f);
      break;
    case 0xB0:
      // Controller 7 is the MIDI volume control. Its 0..127 becomes 0..1, so 127 gives 1.0 and 64
      // about 0.504.
      if (data1 == 7) map.updateMasterVolume(static_cast<float>(data2) / 127.0f);
      break;
    default: break;
  }
}

void MidiFrontEnd::sendMusicDeviceMIDIEvent(uint8_t status, uint8_t data1, uint8_t data2) {
  // Plays the mapping on any channel; as in handleMessage(), velocity 0 does not count as a
  // note-on.
  if ((status & 0xF0) == 0x90 && data2 > 0) controller_.map().playMapping(data1, 1.0f);
}

// --- output ---

void MidiFrontEnd::playNotesFromPads(int track) {
  // Pads stay silent on the MIDI side during learning, when MIDI is off, or when no destination
  // has the notes mark.
  if (!controller_.session().isRunning() || controller_.map().getLearningOn() ||
      !controller_.state().sendsNotes)
    return;
  sendTrackNote(track, tarvo::HostClock::now(), Sequencer::instance().bpm());
}

void MidiFrontEnd::sendTrackNote(int track, uint64_t hostTime, float bpm) {
  const int64_t note = controller_.map().trackNoteValue(track);
  // A note must fit a 7-bit data byte; a value outside that range sends nothing.
  if (note < 0 || note > 127) return;
  const uint8_t channel = static_cast<uint8_t>(controller_.session().channel() & 0x0F);
  // For channel 3 and note 60 the pair is 93 3C 7F and 83 3C 00.
  const uint8_t on[3] = {static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(note), 127};
  const uint8_t off[3] = {static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(note), 0};
  sendToNoteDestinations(on, 3, hostTime);
  // The note-off is handed over right away with a later host time, so no timer has to remember the
  // sounding note.
  sendToNoteDestinations(off, 3, hostTime + MidiStepNotes::noteOffDelay(bpm));
}

void MidiFrontEnd::sendToNoteDestinations(const uint8_t* bytes, size_t size, uint64_t hostTime) {
  if (!clientOpen_) return;
  // Pads send from the main thread and steps from the output thread; the lock keeps the list
  // unchanged for the whole round.
  std::lock_guard<std::mutex> lock(noteDestinationsMutex_);
  for (uint32_t d : noteDestinations_) backend_->send(d, bytes, size, hostTime);
}

void MidiFrontEnd::pumpOutput(uint64_t now) {
  // The ring is emptied first, each note keeping the host time and tempo it was queued with, and
  // then the clocks are pumped.
  controller_.state().stepNotes.drain(
      [this](const MidiStepNote& n) { sendTrackNote(n.track, n.hostTime, n.bpm); });
  sender_.pump(now);
}

void MidiFrontEnd::outputLoop() {
  // The flag is read once per pass, so the destructor's join waits for at most the current pass
  // and its short sleep.
  while (!outputStopping_) {
    pumpOutput(tarvo::HostClock::now());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// --- the controller's transport ---

void MidiFrontEnd::followSequencerTempo() {
  sender_.setTempo(Sequencer::instance().bpm());
}

uint64_t MidiFrontEnd::startClockSender() {
  return sender_.start(tarvo::HostClock::now());
}

void MidiFrontEnd::stopClockSender() {
  sender_.stop(tarvo::HostClock::now());
}

void MidiFrontEnd::stopSyncTimer() {
  if (syncTimer_ != 0) tarvo::RunLoop::main().cancelTimer(syncTimer_);
  // Zero means no timer, which makes a second stop harmless and lets receiverStarted() schedule a
  // new one.
  syncTimer_ = 0;
}

void MidiFrontEnd::flushOutput() {
  if (clientOpen_) backend_->dropOutput();
}

// --- received clock ---

uint64_t MidiFrontEnd::beatsToTicks(double beats) const {
  const double bpm = Sequencer::instance().bpm();
  // Ticks are nanoseconds of host time: 2 beats at 120 bpm are 2 * 60e9 / 120 = 1e9, one second. A
  // tempo of 0 gives 0 instead of a division by zero.
  return bpm > 0 ? static_cast<uint64_t>(beats * 60e9 / bpm) : 0;
}

void MidiFrontEnd::receiverStarted() {
  MidiSyncState& s = controller_.state();
  if (!s.receivesClocks) return;
  controller_.updateLatency();
  controller_.resetIndexes();
  if (s.status != 0) return;
  // The check for 0 prevents a second repeating timer whose identifier would overwrite the first.
  if (receiver_.receivesTempo() && syncTimer_ == 0)
    syncTimer_ = tarvo::RunLoop::main().scheduleTimer(kSyncInterval, true, [this] { updateSyncTimer(); });
  // Set before beatsToTicks() is used, which converts with the sequencer's tempo.
  Sequencer::instance().setBpm(static_cast<float>(receiver_.tempo()));
  const uint64_t back = beatsToTicks(controller_.syncPositionAtStart());
  const uint64_t start = receiver_.startTime();
  // The times are unsigned, so a start earlier than the distance back becomes 0 rather than
  // wrapping to a huge value.
  s.syncTimeBase = start > back ? start - back : 0;
  // Set before the engine is told to play: a controller play() arriving now returns early and
  // leaves this time base standing.
  s.status = 1;
  actions_->playFromMidi();
}

void MidiFrontEnd::receiverStopped() {
  if (!controller_.state().receivesClocks) return;
  // Clears the time base, status and sync timer before the engine is asked to stop.
  controller_.stop();
  actions_->stopFromMidi();
}

void MidiFrontEnd::receiverChangedTempo() {
  if (controller_.state().receivesClocks) Sequencer::instance().setBpm(static_cast<float>(receiver_.tempo()));
}

void MidiFrontEnd::receiverStartedOrStoppedTempoSync() {
  if (!controller_.state().receivesClocks) return;
  // One handler serves both notifications, and the receiver's present state tells them apart. A
  // lost tempo stops the engine only if it is playing.
  if (receiver_.receivesTempo())
    Sequencer::instance().setBpm(static_cast<float>(receiver_.tempo()));
  else if (Sequencer::instance().isPlaying())
    actions_->stopFromMidi();
}

void MidiFrontEnd::updateSyncTimer() {
  updateSyncTimerAt(tarvo::HostClock::now());
}

void MidiFrontEnd::updateSyncTimerAt(uint64_t now) {
  if (!controller_.state().receivesClocks || !controller_.session().isRunning() ||
      !Sequencer::instance().isPlaying() || !receiver_.clockRunning())
    return;
  const double theirs = receiver_.timelinePositionForTime(now);
  // Small differences are left alone to avoid constant re-anchoring. At 120 bpm the limit of 0.01
  // beats is 5 ms: 4.005 against 4.0 stays, 4.02 against 4.0 moves the timeline.
  if (std::fabs(theirs - timelinePositionForTime(now)) > kResyncBeats) setTimelinePosition(theirs, now);
}

double MidiFrontEnd::timelinePositionForTime(uint64_t hostTime) const {
  const uint64_t base = controller_.state().syncTimeBase;
  // A base of 0 means no anchor yet, so the position kept for the start is the answer. A host time
  // of 0 below stands for now.
  if (base == 0) return controller_.syncPositionAtStart();
  if (hostTime == 0) hostTime = tarvo::HostClock::now();
  if (hostTime < base) return 0;
  const double bpm = Sequencer::instance().bpm();
  // With base 1e9, host time 3e9 and 120 bpm, two seconds have passed, which is 4 beats.
  return static_cast<double>(hostTime - base) * 1e-9 * bpm / 60.0;
}

void MidiFrontEnd::setTimelinePosition(double beats, uint64_t hostTime) {
  MidiSyncState& s = controller_.state();
  if (!s.receivesClocks) return;
  // The inverse of timelinePositionForTime(): beat 4 at host time 10e9 and 120 bpm puts the base
  // at 8e9. Without an anchor the beats are kept as the start position instead.
  if (s.syncTimeBase != 0) {
    const uint64_t back = beatsToTicks(beats);
    s.syncTimeBase = hostTime > back ? hostTime - back : 0;
  } else {
    controller_.setSyncPositionAtStart(beats);
  }
}

void MidiFrontEnd::midiWentActive() {
  // Tempo sync is back, so a pending shutdown is called off.
  if (shutdownTimer_ != 0) tarvo::RunLoop::main().cancelTimer(shutdownTimer_);
  shutdownTimer_ = 0;
}

void MidiFrontEnd::midiWentInactive() {
  // The countdown starts only in the background, with nothing playing and no tempo received. One
  // already running keeps its deadline.
  if (!actions_->appIsInBackground() || Sequencer::instance().isPlaying() || receiver_.receivesTempo() ||
      shutdownTimer_ != 0)
    return;
  shutdownTimer_ = tarvo::RunLoop::main().performAfterDelay(kShutdownDelay, [this] {
    // Cleared first, so that the fired timer no longer counts as pending and a later loss of sync
    // can start another.
    shutdownTimer_ = 0;
    shutdown();
  });
}

void MidiFrontEnd::shutdown() {
  // Whether the engine really stops is left to its own check.
  actions_->checkStartStopEngine();
}
