// The MIDI front end over the fake back end: endpoint lists and marks, input,
// step-note output, the received clock, the background shutdown.
#include <gtest/gtest.h>

#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/MasterVolume.h"
#include "audioengine/midi/MidiClockHost.h"
#include "audioengine/midi/MidiFrontEndFixture.h"
#include "audioengine/sequencer/AESequencer.h"
#include "audioengine/session/Session.h"

namespace {

using miditest::MidiFrontEndTest;
using tarvo::MidiEndpoint;

// Each endpoint is a reference, a name and a client name. The reference is what marks and
// deliveries go by; the display name puts the client first, as in "Module:Synth". The accent in
// the Pads client is there to test how display names treat letters beyond ASCII.
const MidiEndpoint kKeys{0x1400, "Keys", "Keyboard"};
const MidiEndpoint kPads{0x1500, "Pads", "Pad Contrôleur"};
const MidiEndpoint kSynth{0x1800, "Synth", "Module"};
const MidiEndpoint kDrums{0x1900, "Drums", "Module"};

// Host times are in nanoseconds throughout, so ten seconds is 10 * kSecond.
constexpr uint64_t kSecond = 1'000'000'000;

TEST_F(MidiFrontEndTest, OwnPortsAreNeverListedAndEndpointsComeAndGo) {
  MidiFrontEnd& fe = start({kKeys}, {kSynth});
  ASSERT_EQ(fe.getSourcesCount(), 1u);
  EXPECT_EQ(fe.sources()[0].name, "Keys");
  ASSERT_EQ(fe.getDestinationCount(), 1u);
  EXPECT_EQ(fe.destinations()[0].name, "Synth");
  // Every listed source is connected at once, before any mark is set; the marks decide later
  // whether its input counts.
  EXPECT_EQ(backend->connected, (std::vector<uint32_t>{0x1400}));
  // Setting up posts the view update twice, the same number that reset() adds in the next test.
  EXPECT_EQ(viewPosts, 2);
  EXPECT_EQ(actions.calls, std::vector<std::string>{"disableIdleTimer"});
  // Every endpoint seen is remembered in the settings, with both marks off.
  EXPECT_EQ(controller().session().savedSources().size(), 1u);

  backend->plug(true, kPads);
  EXPECT_EQ(fe.getSourcesCount(), 1u);  // the news waits for the main queue
  advance(0);
  EXPECT_EQ(fe.getSourcesCount(), 2u);
  // The client name loses its circumflex, so "Contrôleur" reads "Controleur", and a colon joins it
  // to the endpoint name.
  EXPECT_EQ(fe.getSourceDisplayName(1), "Pad Controleur:Pads");
  backend->unplug(kKeys.reference);
  advance(0);
  ASSERT_EQ(fe.getSourcesCount(), 1u);
  EXPECT_EQ(fe.sources()[0].name, "Pads");
  // Keys is unplugged but stays in the settings beside Pads. Without that memory its marks could
  // not come back when it is plugged in again.
  EXPECT_EQ(controller().session().savedSources().size(), 2u);
  // Only Pads is left at index 0, so 1 is just past the end. A bad index gives the placeholder
  // text instead of reading outside the list.
  for (int64_t index : {-1, 1, 99}) EXPECT_EQ(fe.getSourceDisplayName(index), "unknown connection") << index;
  EXPECT_EQ(fe.getDestinationDisplayName(0), "Module:Synth");
  EXPECT_EQ(fe.getDestinationDisplayName(-1), "unknown connection");
}

TEST_F(MidiFrontEndTest, ResetReopensTheClientAndScansAgain) {
  MidiFrontEnd& fe = start({kKeys}, {kSynth});
  fe.setMidiSourceWithNotes(kKeys.reference, true);
  // An endpoint that came while no news reached us is found by the new scan.
  backend->sourceList.push_back(kPads);
  // Counting from here keeps the posts made by start() and by the marking out of the check below.
  const int postsBefore = viewPosts;
  fe.reset();
  EXPECT_EQ(backend->closes, 1);
  // The first open came from start(), so one close and a second open show that reset() renewed the
  // client exactly once.
  EXPECT_EQ(backend->opens, 2);
  EXPECT_TRUE(backend->isOpen());
  ASSERT_EQ(fe.getSourcesCount(), 2u);
  EXPECT_TRUE(fe.sources()[0].hasNotes);  // the mark came back from the settings
  EXPECT_EQ(fe.sources()[1].name, "Pads");
  EXPECT_EQ(fe.getDestinationCount(), 1u);
  EXPECT_EQ(viewPosts, postsBefore + 2);
  EXPECT_TRUE(state().receivesNotes);

  // A sequencer that stops answering leaves both lists empty.
  backend->answers = false;
  fe.reset();
  EXPECT_FALSE(backend->isOpen());
  EXPECT_EQ(fe.getSourcesCount(), 0u);
  EXPECT_EQ(fe.getDestinationCount(), 0u);
  // The summary flag follows the listed endpoints, not the stored marks: Keys is still marked in
  // the settings, but with nothing listed no notes can be received.
  EXPECT_FALSE(state().receivesNotes);
}

TEST_F(MidiFrontEndTest, MarksAreKeptByNameOverARestart) {
  MidiFrontEnd& fe = start({kKeys, kPads}, {kSynth, kDrums});
  fe.setMidiSourceWithNotes(kKeys.reference, true);
  fe.setMidiSourceWithClocks(kPads.reference, true);
  fe.setMidiDestinationWithNotes(kSynth.reference, true);
  fe.setMidiDestinationWithClocks(kDrums.reference, true);
  EXPECT_TRUE(state().receivesNotes && state().receivesClocks && state().sendsNotes && state().sendsClocks);
  // The marks are only pending at this point. The background notification below writes them out;
  // without it they would go with the controller that is thrown away next.
  EXPECT_TRUE(controller().session().doSave());
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAppDidEnterBackground);

  // A new run: the same names under new references.
  MidiController::resetForTests();
  tarvo::NotificationCenter::defaultCenter().resetForTests();
  // References and client names both differ from the first run. Only the endpoint names are the
  // same, so a mark that comes back can only have been matched by name.
  MidiFrontEnd& again = start({{0x2400, "Keys", "Keyboard"}, {0x2500, "Pads", "P"}},
                              {{0x2800, "Synth", "M"}, {0x2900, "Drums", "M"}});
  EXPECT_TRUE(again.sources()[0].hasNotes);
  EXPECT_FALSE(again.sources()[0].hasClocks);
  EXPECT_TRUE(again.sources()[1].hasClocks);
  // The clock source is the reference of this run, 0x2500, and not the 0x1500 under which Pads was
  // marked.
  EXPECT_EQ(again.clockSource(), 0x2500u);
  EXPECT_TRUE(again.destinations()[0].hasNotes);
  EXPECT_EQ(again.clockDestinations(), (std::vector<uint32_t>{0x2900}));
  EXPECT_TRUE(state().receivesNotes && state().receivesClocks && state().sendsNotes && state().sendsClocks);
}

// Sources and destinations follow different rules: at most one source gives the clock, so marking
// another moves the mark, while several destinations can be clocked at once.
TEST_F(MidiFrontEndTest, ClockMarksFollowTheStoredMarks) {
  MidiFrontEnd& fe = start({kKeys, kPads}, {kSynth, kDrums});
  fe.setMidiSourceWithClocks(kKeys.reference, true);
  EXPECT_EQ(fe.clockSource(), kKeys.reference);
  // Marking a second source clears the first; marking it again keeps it.
  fe.setMidiSourceWithClocks(kPads.reference, true);
  EXPECT_FALSE(fe.sources()[0].hasClocks);
  // The first source loses its mark in the settings too, not just in the list, so the two stay in
  // agreement.
  EXPECT_FALSE(controller().session().getMidiConnectionClocks(fe.sources()[0]));
  EXPECT_EQ(fe.clockSource(), kPads.reference);
  fe.setMidiSourceWithClocks(kPads.reference, true);
  EXPECT_EQ(fe.clockSource(), kPads.reference);
  fe.setMidiSourceWithClocks(kPads.reference, false);
  EXPECT_EQ(fe.clockSource(), 0u);
  EXPECT_FALSE(state().receivesClocks);

  fe.setMidiDestinationWithClocks(kSynth.reference, true);
  fe.setMidiDestinationWithClocks(kDrums.reference, true);
  fe.setMidiDestinationWithClocks(kDrums.reference, true);
  // Drums was marked twice but appears once; a double entry would send it each clock twice.
  EXPECT_EQ(fe.clockDestinations(), (std::vector<uint32_t>{kSynth.reference, kDrums.reference}));
  fe.setMidiDestinationWithClocks(kSynth.reference, false);
  EXPECT_EQ(fe.clockDestinations(), (std::vector<uint32_t>{kDrums.reference}));
  // A destination the client no longer lists is not clocked.
  backend->destinationList.erase(backend->destinationList.begin() + 1);
  // The line above took Drums out of the fake's list without any news, and its mark was never
  // cleared. Marking Synth makes the front end build its clock destinations again from what the
  // client lists now, which is when Drums drops out.
  fe.setMidiDestinationWithClocks(kSynth.reference, true);
  EXPECT_EQ(fe.clockDestinations(), (std::vector<uint32_t>{kSynth.reference}));
}

TEST_F(MidiFrontEndTest, InputTable) {
  AudioEngine::resetForTests();
  miditest::VolumeCollaborators engine;
  // The engine is a singleton that outlives this test, while the collaborators are a local object.
  // They have to be detached at the end, before the local goes out of scope.
  AudioEngine::instance().setCollaborators(&engine);
  MidiFrontEnd& fe = start({kKeys, kPads}, {});
  fe.setMidiSourceWithNotes(kKeys.reference, true);
  controller().setMidiOn();
  // Channels count from 0, so 3 matches the status byte 0x93. A 0x92 message gets through only
  // with omni on.
  controller().setChannel(3);
  controller().setLearningOn();

  struct Case {
    const char* what;
    uint32_t source;
    std::vector<uint8_t> bytes;
    bool omni;
    int64_t expectedSlot5;  // the note learnt into slot 5, or -1
  };
  // The last row checks that a packet is walked message by message: a one-byte 0xF8, a three-byte
  // note off, then the note on for 65 that must be learnt, and a one-byte 0xFE. Taking a wrong
  // length for any message before the note would lose it.
  const Case cases[] = {
      {"note on channel 4 ignored", kKeys.reference, {0x92, 60, 100}, false, -1},
      {"note on channel 3... the fourth", kKeys.reference, {0x93, 61, 100}, false, 61},
      {"omni takes any channel", kKeys.reference, {0x92, 62, 100}, true, 62},
      {"velocity 0 ignored in learn mode", kKeys.reference, {0x93, 63, 0}, false, -1},
      {"truncated message ignored", kKeys.reference, {0x93, 0x3C}, false, -1},
      {"data byte with its top bit ignored", kKeys.reference, {0x93, 0x3C, 0x90}, false, -1},
      {"source without the notes mark", kPads.reference, {0x93, 64, 100}, false, -1},
      {"running messages in one packet", kKeys.reference, {0xF8, 0x83, 1, 0, 0x93, 65, 9, 0xFE}, false, 65},
  };
  for (const Case& c : cases) {
    // Slot 5 has to be emptied for each row, or the 62 learnt in the omni row would still be there
    // when the velocity 0 row expects -1.
    controller().resetLearn();
    controller().setLearningMappingIndex(5);
    controller().setOmniOn(c.omni);
    backend->deliver(c.source, c.bytes, 1);
    advance(0);
    EXPECT_EQ(controller().getMappingValue(5), c.expectedSlot5) << c.what;
  }

  // Controller 7 sets the master volume; learn mode or not.
  controller().setLearningOff();
  backend->deliver(kKeys.reference, {0xB3, 7, 127}, 2);
  backend->deliver(kKeys.reference, {0xB3, 7, 0}, 3);
  // Controller 8 is not the volume controller and no slot was learnt for it, so the count below
  // stays at two.
  backend->deliver(kKeys.reference, {0xB3, 8, 64}, 4);
  advance(0);
  ASSERT_EQ(engine.volumes.size(), 2u);
  // The full value 127 ends at a gain of 0.125, the same gain that a master volume of 1.0 has.
  EXPECT_FLOAT_EQ(MasterVolume::gain(engine.volumes[0]), 0.125f);
  EXPECT_EQ(engine.volumes[1], 0.0f);

  // MIDI off, or an export recording: nothing.
  controller().setMidiOff();
  backend->deliver(kKeys.reference, {0xB3, 7, 64}, 5);
  controller().setMidiOn();
  actions.exporting = true;
  // One advance covers both refusals, the message sent with MIDI off and the one sent while
  // exporting, because neither may add a volume.
  backend->deliver(kKeys.reference, {0xB3, 7, 64}, 6);
  advance(0);
  EXPECT_EQ(engine.volumes.size(), 2u);
  // In the background with the engine running, input stops the idle timer.
  actions.exporting = false;
  actions.background = true;
  backend->deliver(kKeys.reference, {0xB3, 7, 64}, 7);
  advance(0);
  EXPECT_EQ(actions.calls.back(), "stopBackgroundTimer");
  AudioEngine::instance().setCollaborators(nullptr);
  AudioEngine::resetForTests();
}

TEST_F(MidiFrontEndTest, StepNotesReachTheNoteDestinations) {
  MidiFrontEnd& fe = start({}, {kSynth, kDrums});
  fe.setMidiDestinationWithNotes(kSynth.reference, true);
  // Channel 2 shows up in the low four bits of the status bytes: 0x92 for note on, 0x82 for note
  // off.
  controller().session().setChannel(2);
  MidiMap& map = controller().map();
  // Slots 0 to 2 learn the notes 60, 61 and 62, so the slot index is also the track that sends the
  // note.
  for (int track = 0; track < 3; ++track) {
    map.setLearningMappingIndex(track);
    map.learnNote(60 + track);
  }
  // Track 3's slot is empty and is not sent.
  controller().sendTrackNoteRT(0, 10 * kSecond, 120.0f);
  controller().sendTrackNoteRT(2, 10 * kSecond, 120.0f);
  controller().sendTrackNoteRT(3, 10 * kSecond, 120.0f);
  // 49 is one past the last slot and sends nothing. Tracks 0 and 2 give a note on and a note off
  // each, hence four messages.
  controller().sendTrackNoteRT(49, 10 * kSecond, 120.0f);
  fe.pumpOutput(0);
  const auto sent = backend->sent();
  ASSERT_EQ(sent.size(), 4u);
  const uint64_t off = 10 * kSecond + 112'500'000;  // 13.5 / 120 s
  EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{0x92, 60, 127}));
  EXPECT_EQ(sent[0].hostTime, 10 * kSecond);
  EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0x82, 60, 0}));
  EXPECT_EQ(sent[1].hostTime, off);
  // The second note on follows the first note off, though it was asked for at the same host time.
  // Messages are handed over in pairs per note, not sorted by time; the host time on each one says
  // when it is due.
  EXPECT_EQ(sent[2].bytes, (std::vector<uint8_t>{0x92, 62, 127}));
  // Drums is listed as well but has no notes mark, so it gets nothing.
  for (const auto& s : sent) EXPECT_EQ(s.destination, kSynth.reference);

  // Sending notes: play waits for the clock (1); stop flushes the output.
  controller().play();
  EXPECT_EQ(controller().status(), 1);
  controller().stop();
  EXPECT_EQ(backend->drops, 1);
  // Pads play a track now, only with MIDI on and learn mode off.
  backend->clearSent();
  fe.playNotesFromPads(1);
  controller().setMidiOn();
  fe.playNotesFromPads(1);
  // Two messages are one note on and its note off, from the second call alone; the call made
  // before MIDI was switched on left nothing behind.
  ASSERT_EQ(backend->sent().size(), 2u);
  EXPECT_EQ(backend->sent()[0].bytes[1], 61);
}

TEST_F(MidiFrontEndTest, WithoutASequencerNothingIsListedOrSent) {
  MidiFrontEnd& fe = start({kKeys}, {kSynth}, /*answers=*/false);
  EXPECT_EQ(fe.getSourcesCount(), 0u);
  controller().sendTrackNoteRT(0, 1, 120);
  fe.pumpOutput(0);
  // Forcing the flag sends play() and stop() down the path for sending notes, even though there is
  // no destination. Without an open client, stop() must not try to drop any output.
  controller().state().sendsNotes = true;
  controller().play();
  controller().stop();
  EXPECT_TRUE(backend->sent().empty());
  EXPECT_EQ(backend->drops, 0);
}

// Feeds MIDI real-time bytes with their own timestamps. The time t carries on from call to call,
// so several runs of clocks form one continuous stream.
struct ClockFeed {
  miditest::FakeMidiBackend& backend;
  uint32_t source;
  uint64_t t;
  void clocks(int count, double bpm) {
    // MIDI clock runs at 24 per quarter note. At 120 BPM that is 60e9 / 2880, cut to 20,833,333
    // ns. After the loop t is the time at which the next clock would be due.
    const uint64_t interval = static_cast<uint64_t>(60e9 / (bpm * 24));
    for (int i = 0; i < count; ++i, t += interval) backend.deliver(source, {0xF8}, t);
  }
  // A start or stop takes the time of the next clock and does not move t on.
  void byte(uint8_t b) { backend.deliver(source, {b}, t); }
};

TEST_F(MidiFrontEndTest, ReceivedClockStartsFollowsAndStops) {
  MidiFrontEnd& fe = start({kKeys}, {});
  fe.setMidiSourceWithClocks(kKeys.reference, true);
  controller().setMidiOn();
  // The sequencer starts from another tempo, so the 120 seen below can only have come from the
  // received clock.
  Sequencer::instance().setBpm(90);
  ClockFeed feed{*backend, kKeys.reference, 100 * kSecond};
  // 25 clocks enclose 24 intervals, which is one full beat.
  feed.clocks(25, 120);
  advance(0);
  EXPECT_TRUE(fe.receiver().receivesTempo());
  EXPECT_NEAR(fe.receiver().tempo(), 120, 0.01);
  EXPECT_FLOAT_EQ(Sequencer::instance().bpm(), 120.0f);  // tempo sync started
  const uint64_t startAt = feed.t;
  feed.byte(0xFA);
  advance(0);
  EXPECT_EQ(controller().status(), 1);
  // The time base is the timestamp of the start byte, not the moment the main queue got to handle
  // it.
  EXPECT_EQ(state().syncTimeBase, startAt);
  EXPECT_TRUE(fe.syncTimerRunning());
  EXPECT_EQ(actions.calls.back(), "playFromMidi");

  // The sequencer clock aligns on the received start: it takes the start as its
  // time base and runs (3) from its first buffer.
  auto session = std::make_shared<Session>("clock");
  Sequencer::instance().updateWithSession(session);
  Sequencer::instance().play();
  miditest::MidiClockHost host;
  host.session = session.get();
  AESequencer clock(Sequencer::instance(), host);
  clock.timing(startAt + 1000, 512);
  EXPECT_EQ(Sequencer::instance().timeBase(), startAt);
  EXPECT_EQ(controller().status(), 3);
  state().syncTimeBase = startAt;  // as if the clock had not taken it yet, for the drift checks

  // Drift: within 0.01 beat nothing moves; beyond it our timeline re-anchors.
  feed.clocks(48, 120);  // two beats
  advance(0);
  fe.updateSyncTimerAt(feed.t);
  EXPECT_EQ(state().syncTimeBase, startAt);
  // At 120 BPM a tenth of a second is 0.2 beat, twenty times the tolerance, so this update has to
  // correct the time base.
  state().syncTimeBase = startAt - kSecond / 10;  // ours runs 0.2 beat ahead
  fe.updateSyncTimerAt(feed.t);
  EXPECT_NEAR(fe.timelinePositionForTime(feed.t), fe.receiver().timelinePositionForTime(feed.t), 1e-6);
  // The allowance of 1e6 ns is one millisecond, or 0.002 beat at this tempo, well inside the drift
  // tolerance.
  EXPECT_NEAR(static_cast<double>(state().syncTimeBase), static_cast<double>(startAt), 1e6);

  // A received tempo change moves the sequencer.
  feed.clocks(30, 100);
  advance(0);
  EXPECT_NEAR(Sequencer::instance().bpm(), 100.0, 0.5);

  feed.byte(0xFC);
  advance(0);
  EXPECT_EQ(controller().status(), 0);
  EXPECT_EQ(state().syncTimeBase, 0u);
  EXPECT_FALSE(fe.syncTimerRunning());
  EXPECT_EQ(actions.calls.back(), "stopFromMidi");
}

TEST_F(MidiFrontEndTest, ClockFromAnUnmarkedSourceOrWithoutReceivingIsIgnored) {
  MidiFrontEnd& fe = start({kKeys, kPads}, {});
  fe.setMidiSourceWithClocks(kKeys.reference, true);
  ClockFeed feed{*backend, kPads.reference, 100 * kSecond};
  // These are the same 25 clocks and start byte that set the sequencer going in the test before,
  // but Keys has the mark and Pads sends them.
  feed.clocks(25, 120);
  feed.byte(0xFA);
  advance(0);
  EXPECT_FALSE(fe.receiver().receivesTempo());
  EXPECT_EQ(controller().status(), 0);
}

TEST_F(MidiFrontEndTest, BackgroundShutdownAfterThirtySeconds) {
  MidiFrontEnd& fe = start({kKeys}, {});
  fe.setMidiSourceWithClocks(kKeys.reference, true);
  ClockFeed feed{*backend, kKeys.reference, 100 * kSecond};
  feed.clocks(3, 120);
  advance(0);
  // Three clocks are enough for a tempo to count as received. MIDI was never switched on here, so
  // receiving the clock does not depend on it.
  ASSERT_TRUE(fe.receiver().receivesTempo());
  // In the foreground losing the clock starts nothing.
  fe.receiver().reset();
  EXPECT_FALSE(fe.shutdownTimerRunning());
  actions.background = true;
  // The clock has to be received again first, so that the reset below has something to lose.
  feed.clocks(3, 120);
  advance(0);
  fe.receiver().reset();
  ASSERT_TRUE(fe.shutdownTimerRunning());
  // 29.9 s and then 0.2 s more lie on either side of the thirty seconds, so the check can come
  // neither early nor late.
  advance(29.9);
  EXPECT_EQ(std::count(actions.calls.begin(), actions.calls.end(), "checkStartStopEngine"), 0);
  advance(0.2);
  EXPECT_EQ(std::count(actions.calls.begin(), actions.calls.end(), "checkStartStopEngine"), 1);
  EXPECT_FALSE(fe.shutdownTimerRunning());
  // The clock coming back stops a pending shutdown.
  feed.clocks(3, 120);
  advance(0);
  fe.receiver().reset();
  ASSERT_TRUE(fe.shutdownTimerRunning());
  // The timer was started again after having fired once. The returning clock cancels it before its
  // time is up.
  feed.clocks(3, 120);
  advance(0);
  EXPECT_FALSE(fe.shutdownTimerRunning());
}

TEST_F(MidiFrontEndTest, ClockSenderFollowsTheSequencerTempo) {
  MidiFrontEnd& fe = start({}, {kSynth});
  fe.setMidiDestinationWithClocks(kSynth.reference, true);
  Sequencer::instance().setBpm(150);
  controller().play();
  EXPECT_EQ(controller().status(), 1);
  // With a clock destination marked, play() sets the time base itself, and the sent clocks are
  // counted from it.
  const uint64_t t0 = state().syncTimeBase;
  ASSERT_NE(t0, 0u);
  fe.pumpOutput(t0);
  auto sent = backend->sent();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].bytes, std::vector<uint8_t>{0xFA});
  EXPECT_EQ(sent[1].bytes, std::vector<uint8_t>{0xF8});
  // The start byte goes out ahead of the first clock, and that clock falls exactly on the time
  // base.
  EXPECT_EQ(sent[1].hostTime, t0);
  // At 150 BPM the interval is 60e9 / 3600, cut to 16,666,666 ns.
  EXPECT_EQ(sent[2].hostTime - sent[1].hostTime, static_cast<uint64_t>(60e9 / (150 * 24)));
  controller().stop();
  // The stop byte is the last message sent, and the output is dropped once.
  EXPECT_EQ(backend->sent().back().bytes, std::vector<uint8_t>{0xFC});
  EXPECT_EQ(backend->drops, 1);
}

}  // namespace
