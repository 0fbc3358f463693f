// MScale: one scale the stage plays against, a scale index selecting one of six
// built-in interval sets, and a root note in semitones.
//
// Name and intervals follow from the scale index (rebuilt by initscale); an index
// outside 0..5 gives an empty name and no intervals. In keyed archives only
// "scale" and "rootnote" are stored; a decoded root note is brought into 0..11.
#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Archivable.h"

class MScale : public tarvo::Archivable {
 public:
  static constexpr const char* archiveClassName = "MScale";
  // Makes MScale known to the keyed unarchiver (safe to call more than once).
  static void registerForArchiving();

  MScale() { initscale(); }
  MScale(int scale, int rootnote) { initWithScale(scale, rootnote); }

  void initWithScale(int scale, int rootnote);
  void initscale();

  std::string className() const override { return archiveClassName; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  int scale() const { return scale_; }
  int rootnote() const { return rootnote_; }
  const std::string& name() const { return name_; }
  std::vector<int>& intervals() { return intervals_; }
  const std::vector<int>& intervals() const { return intervals_; }
  void setScale(int v) { scale_ = v; }
  void setRootnote(int v) { rootnote_ = v; }
  void setName(const std::string& v) { name_ = v; }

 private:
  int scale_ = 0;
  int rootnote_ = 0;
  std::string name_;
  std::vector<int> intervals_;
};
