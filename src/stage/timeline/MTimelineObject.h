// MTimelineObject: the recorded events of one stage object: ascending frame
// numbers, each with its events in order ({"action": n, "data": dictionary}),
// and their playback on the stage. Actions: 0 CREATION, 1 CREATIONANDDRAG,
// 2 DRAG_START, 3 DRAG, 4 DRAG_STOP, 5 DELETE, 6 JOINT, 7 SIZE, 8 SHAPETYPE,
// 9 TYPE, 10 ANGVELOCITY.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Archivable.h"
#include "platform/foundation/Value.h"

class MObject;
class MTimeline;

class MTimelineObject : public tarvo::Archivable {
 public:
  static const char* actionname(int action);

  MTimelineObject() = default;
  MTimelineObject(MTimeline* timeline, int objectID) : timeline_(timeline), objectID_(objectID) {}

  // Records an event at the timeline's current frame.
  void addevent(int action, const tarvo::Value& data);
  void initplayback();
  // Performs the events of the current frame when it is the next event's frame.
  void step();
  // Drops every event after the current frame.
  void crop();
  void dict2joint(const tarvo::Value& data);
  void updateobject(const std::shared_ptr<MObject>& o) { object_ = o; }
  bool objectisnil() const { return !object_; }
  int eventscount() const { return static_cast<int>(eventtimes.size()); }
  std::string debug() const;

  int objectID() const { return objectID_; }
  void setObjectID(int id) { objectID_ = id; }
  void settimeline(MTimeline* t) { timeline_ = t; }
  int currentindex() const { return currentindex_; }
  int nexteventtime() const { return nexteventtime_; }

  std::string className() const override { return "MTimelineObject"; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;

  std::vector<int> eventtimes;
  std::vector<tarvo::Value::ArrayType> eventactions;

 private:
  int currentframe() const;
  void perform(int action, const tarvo::Value& data);

  MTimeline* timeline_ = nullptr;  // not owned
  int objectID_ = 0;
  std::shared_ptr<MObject> object_;
  int currentindex_ = 0;
  int nexteventtime_ = -1;
};
