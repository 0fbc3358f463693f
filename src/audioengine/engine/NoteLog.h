// The notes the engine was asked to play, each with the frame of rendered
// audio it starts at (the first frame of the next block), kept only while
// switched on: it lets a render be compared with a live play note for note.
// Main thread.
#pragma once

#include <cstdint>
#include <vector>

#include "audioengine/engine/SoundInstanceStruct.h"

class NoteLog {
 public:
  struct Entry {
    uint64_t frame = 0;
    NoteOn note;
  };

  void setEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  void record(uint64_t frame, const NoteOn& note) {
    if (enabled_) entries_.push_back({frame, note});
  }
  const std::vector<Entry>& entries() const { return entries_; }
  void clear() { entries_.clear(); }

 private:
  bool enabled_ = false;
  std::vector<Entry> entries_;
};
