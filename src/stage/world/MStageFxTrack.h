// MStageFxTrack: one cell of the effect-send matrix: whether the notes of one
// ball family feed one effect send. Archived as "active" and "shape_type".
#pragma once

#include "platform/foundation/Archivable.h"

class MStageFxTrack : public tarvo::Archivable {
 public:
  static constexpr const char* archiveClassName = "MStageFxTrack";
  MStageFxTrack() = default;
  MStageFxTrack(bool active_, int shape_type_) : active(active_), shape_type(shape_type_) {}

  std::string className() const override { return archiveClassName; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  bool active = true;
  int shape_type = 0;  // the family (0..3) the cell stands for
};
