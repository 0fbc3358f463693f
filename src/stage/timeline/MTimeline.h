// MTimeline: the stage's recorder of user actions, frame by frame. It is
// inert: recording, seeking, playback, cropping and undo do nothing, so its
// frame and object lists stay empty; songs still carry the two (empty) lists
// and hand them back on load. The record classes (MTimelineFrame,
// MTimelineObject) are complete, and nothing in the app creates them.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Value.h"

class MStage;
class MObject;
class MTimelineFrame;
class MTimelineObject;

class MTimeline {
 public:
  // Rebuilds a stage object from its song dictionary (the song format sets it).
  using Rebuilder = std::function<std::shared_ptr<MObject>(MStage&, const tarvo::Value&)>;
  static void setRebuilder(Rebuilder fn);
  static const Rebuilder& rebuilder();
  // Registers "MTimelineFrame" and "MTimelineObject" with the keyed archive.
  static void registerArchiveClasses();

  explicit MTimeline(MStage* stage = nullptr) : stage_(stage) {}

  const std::vector<std::shared_ptr<MTimelineFrame>>& gettimelineframes() const { return timelineframes_; }
  const std::vector<std::shared_ptr<MTimelineObject>>& gettimelineobjects() const { return timelineobjects_; }
  int framescount() const { return static_cast<int>(timelineframes_.size()); }
  int currentframe() const { return currentframe_; }
  void setCurrentframe(int f) { currentframe_ = f; }
  bool rewind() const { return rewind_; }
  void setRewind(bool r) { rewind_ = r; }
  MStage* stage() const { return stage_; }

  // The inert operations.
  void settimelinframes(const std::vector<std::shared_ptr<MTimelineFrame>>&,
                        const std::vector<std::shared_ptr<MTimelineObject>>&) {}
  void undo() {}
  void clear() {}
  void start() {}
  void stop() {}
  void timelinestep() {}
  void undostep() {}
  void seek(int) {}
  void addobjectevent(int, const tarvo::Value&) {}
  void addobjectevent(int, const tarvo::Value&, bool) {}
  void crop() {}
  void debug() {}

 private:
  MStage* stage_;  // not owned
  int currentframe_ = 0;
  int currentstate_ = 0;
  std::vector<std::shared_ptr<MTimelineFrame>> timelineframes_;
  std::vector<std::shared_ptr<MTimelineObject>> timelineobjects_;
  std::vector<int> undosindexes_;
  int currentundosindex_ = 0, undoframeindex_ = 0;
  bool rewind_ = false, autoscroll_ = false;
  float undospeedratio_ = 0;
};
