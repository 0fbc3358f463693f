// EffectTempo: where the effects read the song tempo. The sequencer installs a
// source function at start-up; until then (and in tests) the tempo is 120 BPM.
// Read on the main thread only (the delay re-times in its setters).
#pragma once

#include <atomic>

class EffectTempo {
 public:
  using Source = float (*)();
  static void setSource(Source source);  // nullptr restores the 120 BPM default
  static float bpm();
};
