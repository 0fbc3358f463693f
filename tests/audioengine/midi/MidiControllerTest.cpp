// The MIDI controller's playback state with nothing set up for MIDI.
#include <gtest/gtest.h>

#include "audioengine/midi/MidiFixture.h"

namespace {

using miditest::MidiTest;

// Takes the MIDI controller through play and stop and through its settings, reading results from
// its getters and from the state it shares. Play moves the status from 0 to 3, or to 1 when notes
// are sent, and stop returns it to 0.
TEST_F(MidiTest, PlayAndStopWithNothingSetUp) {
  MidiController& c = controller();
  MidiSyncState& s = c.state();
  EXPECT_EQ(c.status(), 0);
  c.play();
  EXPECT_EQ(c.status(), 3);
  EXPECT_EQ(s.syncTimeBase, 0u);
  // A second play keeps 3 and zeroes the latency again.
  s.sentNotesLatency = 99;
  c.play();
  EXPECT_EQ(c.status(), 3);
  EXPECT_EQ(s.sentNotesLatency, 0);
  c.stop();
  EXPECT_EQ(c.status(), 0);
  // Stop while stopped resets the counters and stays 0.
  s.syncTimeBase = 5;
  s.syncFramesOffset = 6;
  c.setSyncPositionAtStart(2.5);
  c.stop();
  EXPECT_EQ(c.status(), 0);
  EXPECT_EQ(s.syncTimeBase, 0u);
  EXPECT_EQ(s.syncFramesOffset, 0u);
  EXPECT_EQ(c.syncPositionAtStart(), 0);
}

TEST_F(MidiTest, LatencySwitchesAndPlayWhileSendingNotes) {
  MidiController& c = controller();
  c.state().sentNotesLatency = 12;
  c.disableLatency();
  EXPECT_EQ(c.state().sentNotesLatency, 0);
  c.state().sentNotesLatency = 12;
  // Enabling does not bring the old latency back; it zeroes it just as disabling does.
  c.enableLatency();
  EXPECT_EQ(c.state().sentNotesLatency, 0);
  // Set before play, which picks the status from it.
  c.state().sendsNotes = true;
  c.play();
  EXPECT_EQ(c.status(), 1);
  c.stop();
  EXPECT_EQ(c.status(), 0);
}

TEST_F(MidiTest, SettingsPassThroughs) {
  MidiController& c = controller();
  c.setChannel(9);
  // Channels 16 and -1 are ignored, not clamped to the nearest valid one, so 9 stays.
  c.setChannel(16);
  c.setChannel(-1);
  EXPECT_EQ(c.getChannel(), 9);
  c.setMidiOn();
  c.setOmniOn(true);
  c.setThruOn(false);
  c.setVelocityOn(false);
  EXPECT_TRUE(c.getMidiOn() && c.getOmniOn());
  EXPECT_FALSE(c.getThruOn());
  EXPECT_FALSE(c.getVelocityOn());  // the setter keeps its value
  EXPECT_TRUE(c.session().doSave());
  c.setLearningOn();
  c.setLearningMappingIndex(4);
  EXPECT_TRUE(c.getLearningOn());
  // The note lands in the mapping selected above, so learning and the index are set first.
  c.map().learnNote(61);
  EXPECT_EQ(c.getMappingValue(4), 61);
  EXPECT_EQ(c.getMappingType(4), 1);
  c.resetLearn();
  EXPECT_EQ(c.getMappingValue(4), -1);
  c.setLearningOff();
  EXPECT_FALSE(c.getLearningOn());
}

}  // namespace
