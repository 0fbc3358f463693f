// MTimelineFrame: one recorded stage state: the dictionary of every object
// whose shape is in the physics space (an object with several shapes once per
// shape) and of every rope. `show` rebuilds the stage from it.
#pragma once

#include <string>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/Value.h"

class MStage;

class MTimelineFrame : public tarvo::Archivable {
 public:
  MTimelineFrame() = default;
  // Captures the stage as it is now.
  explicit MTimelineFrame(const MStage& stage);

  // Empties the stage and rebuilds it from the frame (lines first).
  void show(MStage& stage) const;

  std::string className() const override { return "MTimelineFrame"; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  tarvo::Value::ArrayType objects;
  tarvo::Value::ArrayType joints;
};
