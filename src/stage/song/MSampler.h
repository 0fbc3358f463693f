// MSampler: ten snapshot slots of a stage. sample(i) stores a snapshot of the
// stage in slot i, play(i) brings it back as an undo recall does (the palette
// shape and the eraser stay), the slot keeping its snapshot. Slots are written
// into the song file with every save and restored when a song is loaded. An
// empty slot or an index outside 0..9 does nothing. Main thread only.
#pragma once

#include <memory>

#include "platform/foundation/Value.h"

class MStage;
class MSong;

class MSampler {
 public:
  static constexpr int kSlots = 10;

  explicit MSampler(MStage* stage);

  bool isempty(int index) const;
  void sample(int index);
  void play(int index);
  // The slots of a loaded song: each -1 or an MSong; anything else (or a
  // missing slot) is empty.
  void update(const tarvo::Value::ArrayType& entries);
  const tarvo::Value::ArrayType& samples() const { return samples_; }
  std::shared_ptr<MSong> slot(int index) const;

 private:
  MStage* stage_;  // the owner
  tarvo::Value::ArrayType samples_;
};
