// MTimelineObject: recording, playback and cropping of one object's events,
// and the coder (keys "objectID", "eventtimes", "eventactions").
#include "stage/timeline/MTimelineObject.h"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObject.h"
#include "stage/timeline/MTimeline.h"
#include "stage/world/MStage.h"

namespace {
// Keeps one object's events in two parallel lists: eventtimes[i] is a frame and eventactions[i]
// holds that frame's events. addevent fills them; initplayback finds the starting entry, step
// plays an entry when its frame comes, and perform carries out each event on the timeline's stage.
// Events refer to actions by number, the index into this table, so its order must agree with the
// cases in perform and with the numbers in saved songs: 4 is DRAG_STOP.
const char* const kNames[] = {"CREATION",   "CREATIONANDDRAG", "DRAG_START", "DRAG",      "DRAG_STOP",
                              "DELETE",     "JOINT",           "SIZE",       "SHAPETYPE", "TYPE",
                              "ANGVELOCITY"};
}

const char* MTimelineObject::actionname(int action) {
  // The upper bound is the table's last index. An event without an action reads as -1 in debug and
  // gets the empty name.
  return action >= 0 && action <= 10 ? kNames[action] : "";
}

int MTimelineObject::currentframe() const {
  return timeline_ ? timeline_->currentframe() : 0;
}

void MTimelineObject::addevent(int action, const tarvo::Value& data) {
  TLOG("addevent action=%i objectID=%i", action, objectID_);
  tarvo::Value event = tarvo::Value::dictionary();
  event.set("action", action);
  event.set("data", data);
  const int frame = currentframe();
  // The frame's event list, when the frame already has one.
  const auto it = std::find(eventtimes.begin(), eventtimes.end(), frame);
  if (it != eventtimes.end()) {
    eventactions[static_cast<size_t>(it - eventtimes.begin())].push_back(event);
    return;
  }
  // crop leaves currentindex_ at -1 when no event remains, so it is raised to 0 before the
  // unsigned cast. With frames 3 and 9 and currentindex_ 1, an event at frame 5 goes in at 1,
  // giving 3, 5, 9, and currentindex_ becomes 2.
  const size_t at = std::clamp<size_t>(static_cast<size_t>(std::max(currentindex_, 0)), 0, eventtimes.size());
  eventtimes.insert(eventtimes.begin() + static_cast<std::ptrdiff_t>(at), frame);
  eventactions.insert(eventactions.begin() + static_cast<std::ptrdiff_t>(at), tarvo::Value::ArrayType{event});
  currentindex_ = static_cast<int>(at) + 1;
}

// Relies on eventtimes being in ascending order and takes the first frame strictly after the
// present one. With 3, 9, 12 at frame 9 it picks index 2 and frame 12; the events of frame 9 are
// not replayed. When nothing lies ahead, nexteventtime_ stays -1 and step does nothing.
void MTimelineObject::initplayback() {
  currentindex_ = 0;
  nexteventtime_ = -1;
  const int frame = currentframe();
  for (size_t i = 0; i < eventtimes.size(); ++i) {
    if (eventtimes[i] > frame) {
      currentindex_ = static_cast<int>(i);
      nexteventtime_ = eventtimes[i];
      return;
    }
  }
}

void MTimelineObject::step() {
  // The frame must match exactly: if playback jumps over nexteventtime_, step goes on waiting for
  // it until initplayback is called again.
  if (nexteventtime_ < 0 || currentframe() != nexteventtime_) return;
  if (currentindex_ < 0 || currentindex_ >= static_cast<int>(eventactions.size())) return;
  for (const tarvo::Value& e : eventactions[static_cast<size_t>(currentindex_)])
    perform(static_cast<int>(e.intFor("action", -1)), e["data"]);
  ++currentindex_;
  nexteventtime_ = currentindex_ < static_cast<int>(eventtimes.size())
                       ? eventtimes[static_cast<size_t>(currentindex_)]
                       : -1;
}

// Creation (0 and 1) sets object_, which the drag, size, shape and type events then act on; until
// it is set they do nothing. Only the joint event finds its objects by ID instead.
void MTimelineObject::perform(int action, const tarvo::Value& data) {
  MStage* stage = timeline_ ? timeline_->stage() : nullptr;
  if (!stage) return;
  // Physics and view coordinates run in opposite directions vertically, and mouse_start and
  // mouse_update take the view's. A body at y = 100 is therefore passed as kWorldHeight - 100.
  auto viewOf = [](cpVect p) { return cpv(p.x, MStage::kWorldHeight - p.y); };
  auto startdrag = [&] {
    if (object_ && object_->body) object_->mouse_start(viewOf(cpBodyGetPosition(object_->body)));
  };
  switch (action) {
    case 0:
    case 1: {
      if (!MTimeline::rebuilder()) return;
      object_ = MTimeline::rebuilder()(*stage, data);
      // Chipmunk does not refresh the collision index of static shapes on each step, so a rebuilt
      // static object needs this.
      cpSpaceReindexStatic(stage->space());
      if (action == 1 && object_ && object_->type == 0) startdrag();
      break;
    }
    case 2:
      if (!object_) return;
      if (object_->dragging) object_->mouse_end();
      startdrag();
      break;
    case 3:
      if (!object_) return;
      // Playback can begin in the middle of a drag, after its start event; the drag is then
      // started here, before the first move.
      if (!object_->dragging) startdrag();
      object_->mouse_update(cpv(data.realFor("pos.x"), MStage::kWorldHeight - data.realFor("pos.y")));
      break;
    case 4:
      if (!object_) return;
      if (object_->dragging) object_->mouse_end();
      // The drag ends first, then the impulse is applied. Chipmunk reads it in the body's own
      // coordinates, so it turns with the body: (10, 0) on a body rotated by 90 degrees pushes
      // along the world's y axis.
      if (object_->type == 0 && object_->body)
        cpBodyApplyImpulseAtLocalPoint(object_->body,
                                       cpv(data.realFor("impulse.x"), data.realFor("impulse.y")), cpvzero);
      break;
    case 5:
      if (object_) stage->removeobject(object_);
      break;
    case 6: dict2joint(data); break;
    case 7:
      if (!object_) return;
      object_->imgviewtransformupdate(static_cast<float>(data.realFor("transform_ratio")));
      object_->shapetransformupdate(static_cast<float>(data.realFor("transform_ratio")));
      break;
    case 8:
      if (object_) object_->shapeshapetypeupdate(static_cast<int>(data.intFor("shape_type")));
      break;
    case 9:
      if (!object_) return;
      // The event's data is not read: the type flips between 0 and 1, so the result depends on the
      // type the object has when the event plays. Its ropes are removed before it becomes type 1.
      if (object_->type == 1) {
        object_->typeupdate(0);
      } else {
        stage->removejointsforobject(*object_);
        object_->typeupdate(1);
      }
      break;
    default: break;
  }
}

void MTimelineObject::dict2joint(const tarvo::Value& data) {
  MStage* stage = timeline_ ? timeline_->stage() : nullptr;
  if (!stage) return;
  auto a = stage->getobjectwithID(static_cast<int>(data.intFor("objectIDA", -1)));
  auto b = stage->getobjectwithID(static_cast<int>(data.intFor("objectIDB", -1)));
  // Both objects must already be on the stage, so a joint event has to play after the creation of
  // its two ends; otherwise the rope is left out.
  if (!a || !b) return;
  stage->jointsadd(MJoint::make(stage, static_cast<int>(data.intFor("shape_type")), a->body, b->body,
                                cpv(data.realFor("anchr1.x"), data.realFor("anchr1.y")),
                                cpv(data.realFor("anchr2.x"), data.realFor("anchr2.y"))));
}

void MTimelineObject::crop() {
  const int frame = currentframe();
  // Stops at the first frame from the end that is not later than the present one, which needs
  // ascending order: 3, 9, 12 cropped at frame 9 leaves 3, 9. Both lists shrink together to stay
  // paired.
  while (!eventtimes.empty() && eventtimes.back() > frame) {
    eventtimes.pop_back();
    eventactions.pop_back();
  }
  currentindex_ = static_cast<int>(eventtimes.size()) - 1;
  nexteventtime_ = -1;
  if (eventactions.empty() || !timeline_ || !timeline_->stage() || !object_) return;
  bool dragging = false;
  for (const tarvo::Value& e : eventactions.back()) {
    const int64_t a = e.intFor("action", -1);
    dragging = dragging || a == 1 || a == 2 || a == 3;
  }
  // The last remaining entry has the object in a drag while the user has nothing selected, so the
  // drag is ended here. MTimeline's addobjectevent is inert, so no stop event joins the list.
  if (dragging && !timeline_->stage()->getselectionobject()) {
    timeline_->addobjectevent(4, object_->object2dict(), false);
    object_->mouse_end();
  }
}

std::string MTimelineObject::debug() const {
  std::string out = "---MTimelineObject ID=" + std::to_string(objectID_) + "\n";
  for (size_t i = 0; i < eventtimes.size(); ++i) {
    out += "frameindex=" + std::to_string(eventtimes[i]) + "\n";
    for (const tarvo::Value& e : eventactions[i])
      out += std::string("---action=") + actionname(static_cast<int>(e.intFor("action", -1))) + "\n";
  }
  return out;
}

// Only the ID and the two lists are saved. The playback position and the link to the live object
// are not, so a loaded record gets its object from a creation event.
void MTimelineObject::encodeWithCoder(tarvo::KeyedArchiver& coder) const {
  coder.encodeInt("objectID", objectID_);
  tarvo::Value::ArrayType times, actions;
  for (int t : eventtimes) times.emplace_back(t);
  for (const auto& list : eventactions) actions.emplace_back(list);
  coder.encodeValue("eventtimes", tarvo::Value(times));
  coder.encodeValue("eventactions", tarvo::Value(actions));
}

bool MTimelineObject::initWithCoder(tarvo::KeyedUnarchiver& coder) {
  objectID_ = coder.decodeInt("objectID");
  eventtimes.clear();
  eventactions.clear();
  const tarvo::Value::ArrayType times = coder.decodeArray("eventtimes");
  const tarvo::Value::ArrayType actions = coder.decodeArray("eventactions");
  // Frames and their lists go in pairs; extra entries of either are dropped.
  for (size_t i = 0; i < times.size() && i < actions.size(); ++i) {
    eventtimes.push_back(static_cast<int>(times[i].asInt()));
    eventactions.push_back(actions[i].asArray());
  }
  currentindex_ = 0;
  // With -1 here step stays idle after loading until initplayback has chosen an entry.
  nexteventtime_ = -1;
  return true;
}
