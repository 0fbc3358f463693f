// MIDI sync state: see MidiSyncState.h.
#include "audioengine/midi/MidiSyncState.h"

namespace {
// With constinit the build fails if a member ever needs construction at run time.
constinit MidiSyncState state;
}

MidiSyncState& MidiSyncState::shared() {
  return state;
}

// Leaves stepNotes alone: queued notes and the dropped count survive.
void MidiSyncState::resetForTests() {
  status = 0;
  sendsNotes = sendsClocks = receivesClocks = receivesNotes = false;
  syncTimeBase = 0;
  syncTimeBaseIsNegative = false;
  syncFramesOffset = 0;
  sentNotesLatency = 0;
}
