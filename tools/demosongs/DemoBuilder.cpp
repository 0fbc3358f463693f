// DemoBuilder: object dictionaries with the song format's keys, ropes by ID,
// and sequencer steps.
#include "DemoBuilder.h"

#include <cmath>

#include "audioengine/session/Session.h"
#include "stage/objects/ObjectKindTable.h"

namespace {

// Assembles a demo song: stage objects as dictionaries, ropes between them, and patterns and their
// order written straight into the session. Each object starts in base() with the shared keys and
// is then given those of its kind; the returned ID is how later calls find it. Ropes copy the
// positions of their ends when they are added, so the objects have to be there first. Positions
// count y upwards, but line end points are stored as this height minus y.
constexpr float kViewHeight = 768;
using Keys = ObjectKindTable;

}  // namespace

DemoBuilder::DemoBuilder(Session& session) : session_(session) {
  session_.initPatterns();
}

// Centre of a note's column, with each band 1024 wide and cut into `notes` equal columns. With 8
// notes, degree 2 in band 1 gives 1024 + 2.5 * 128 = 1344. notes must not be zero.
float DemoBuilder::noteX(int degree, int notes, int band) {
  return band * 1024.0f + (degree + 0.5f) * 1024.0f / notes;
}

// Centre of one of six equal columns: drum 0 lies at about 85.3, drum 5 at about 938.7.
float DemoBuilder::drumX(int drum) {
  return (drum + 0.5f) * 1024.0f / 6.0f;
}

// Stores the dictionary first and returns a reference to the stored one, so callers can add or
// replace keys in place. They finish with it before adding another object, because a growing
// container may move its elements.
tarvo::Value& DemoBuilder::base(int type, ObjectKind kind, float x, float y, float ratio) {
  tarvo::Value d = tarvo::Value::dictionary();
  d.set("ID", nextID_++);
  d.set("type", type);
  d.set("shape_type", kindcode(kind));
  d.set("transform_ratio", ratio);
  d.set("fromsource", false);
  d.set("fromsourceID", 0);
  d.set("collcountbeforedie", -1);
  d.set("pos.x", x);
  d.set("pos.y", y);
  d.set("vel.x", 0.0f);
  d.set("vel.y", 0.0f);
  d.set("angle", 0.0f);
  d.set("angleVel", 0.0f);
  d.set("angvel", 0.0f);
  d.set("dragged", false);
  d.set("active", true);
  d.set("autopath_points", tarvo::Value::array());
  d.set("autopath_index", 0);
  d.set("autopath_state", 0);
  d.set("dragging", false);
  objects_.push_back(std::move(d));
  return objects_.back();
}

// Searches in order of creation and returns null for an unknown ID.
tarvo::Value* DemoBuilder::find(int id) {
  for (auto& o : objects_)
    if (o.intFor("ID") == id) return &o;
  return nullptr;
}

// The family number serves directly as the object kind. Type 0 marks a moving object, 1 a fixed
// one; life replaces the -1 that base() sets.
int DemoBuilder::ball(int family, float x, float y, float ratio, int life, float vx, float vy) {
  tarvo::Value& d = base(0, static_cast<ObjectKind>(family), x, y, ratio);
  d.set("collcountbeforedie", life);
  d.set("vel.x", vx);
  d.set("vel.y", vy);
  return static_cast<int>(d.intFor("ID"));
}

int DemoBuilder::staticBall(int family, float x, float y, float ratio) {
  return static_cast<int>(base(1, static_cast<ObjectKind>(family), x, y, ratio).intFor("ID"));
}

// Example: from (100, 200) to (400, 600) the position is the middle (250, 400), the stored end
// heights are 568 and 168, the length is 500 and the angle atan2(-400, -300), about -2.21.
int DemoBuilder::line(float x1, float y1, float x2, float y2) {
  tarvo::Value& d = base(1, ObjectKind::Line, (x1 + x2) / 2, (y1 + y2) / 2, 2.5f);
  // The end points travel in view coordinates (y down).
  d.set(Keys::LineKeys::fromx.name, x1);
  d.set(Keys::LineKeys::fromy.name, kViewHeight - y1);
  d.set(Keys::LineKeys::tox.name, x2);
  d.set(Keys::LineKeys::toy.name, kViewHeight - y2);
  d.set(Keys::LineKeys::initlength.name, std::hypot(x2 - x1, y2 - y1));
  // A line's body lies along the direction from its end point back to its start.
  d.set("angle", static_cast<float>(std::atan2(y1 - y2, x1 - x2)));
  return static_cast<int>(d.intFor("ID"));
}

int DemoBuilder::movingLine(float x1, float y1, float x2, float y2) {
  int id = line(x1, y1, x2, y2);
  // find cannot return null here, since line() has just stored this ID.
  find(id)->set("type", 0);
  return id;
}

int DemoBuilder::source(int family, float x, float y, float ratio, int track, int life, float angle,
                        float push) {
  // The kind is Source, so the family of the balls goes under its own key. life also belongs to
  // those balls, and the source keeps the -1 from base().
  tarvo::Value& d = base(1, ObjectKind::Source, x, y, ratio);
  d.set(Keys::SourceKeys::sourcecollcountbeforedie.name, life);
  d.set(Keys::SourceKeys::trackindex.name, track);
  d.set(Keys::SourceKeys::sourceshapetype.name, family);
  d.set(Keys::SourceKeys::impulseangle.name, angle);
  d.set(Keys::SourceKeys::impulseratio.name, push);
  return static_cast<int>(d.intFor("ID"));
}

int DemoBuilder::planet(float x, float y, float ratio) {
  return static_cast<int>(base(1, ObjectKind::Planet, x, y, ratio).intFor("ID"));
}

int DemoBuilder::blackHole(float x, float y, float ratio) {
  return static_cast<int>(base(1, ObjectKind::BlackHole, x, y, ratio).intFor("ID"));
}

int DemoBuilder::bumper(float x, float y, float ratio) {
  return static_cast<int>(base(1, ObjectKind::Bumper, x, y, ratio).intFor("ID"));
}

int DemoBuilder::fxPad(float x, float y, float ratio, int slot, bool moving) {
  tarvo::Value& d = base(moving ? 0 : 1, ObjectKind::FxPad, x, y, ratio);
  d.set(Keys::FxPadKeys::effectindex.name, slot);
  return static_cast<int>(d.intFor("ID"));
}

int DemoBuilder::car(float x, float y) {
  return static_cast<int>(base(0, ObjectKind::Car, x, y, 1.25f).intFor("ID"));
}

int DemoBuilder::cross(float x, float y, float ratio, float spin) {
  tarvo::Value& d = base(0, ObjectKind::Cross, x, y, ratio);
  // The spin goes under angvel; the separate key angleVel stays 0.
  d.set("angvel", spin);
  return static_cast<int>(d.intFor("ID"));
}

int DemoBuilder::wheel(float x, float y, float ratio, float spin) {
  tarvo::Value& d = base(0, ObjectKind::Wheel, x, y, ratio);
  d.set("angvel", spin);
  return static_cast<int>(d.intFor("ID"));
}

int DemoBuilder::scaleObject(float x, float y, float ratio, bool moving) {
  return static_cast<int>(base(moving ? 0 : 1, ObjectKind::Scale, x, y, ratio).intFor("ID"));
}

int DemoBuilder::lfo(float x, float y, int wave, int param, float rate, float lo, float hi, int target,
                     float init) {
  tarvo::Value& d = base(1, ObjectKind::Lfo, x, y, 4.0f);
  d.set(Keys::LfoKeys::lfotype.name, wave);
  d.set(Keys::LfoKeys::lfoparam.name, param);
  d.set(Keys::LfoKeys::lfofrequency.name, rate);
  d.set(Keys::LfoKeys::lfomin.name, lo);
  d.set(Keys::LfoKeys::lfomax.name, hi);
  d.set(Keys::LfoKeys::currentparaminitvalue.name, init);
  d.set(Keys::LfoKeys::direction.name, 1);
  d.set(Keys::LfoKeys::curvevalue.name, lo);
  d.set(Keys::LfoKeys::squareparam.name, lo);
  d.set(Keys::LfoKeys::sineparam.name, 0.0f);
  // A negative target means unattached: the key is left out, not stored as -1. switcher() does the
  // same.
  if (target >= 0) d.set(Keys::LfoKeys::attachedobjectID.name, target);
  return static_cast<int>(d.intFor("ID"));
}

int DemoBuilder::switcher(float x, float y, float ratio, int threshold, int target, bool on) {
  tarvo::Value& d = base(1, ObjectKind::Switcher, x, y, ratio);
  d.set(Keys::SwitcherKeys::on.name, on);
  d.set(Keys::SwitcherKeys::collthreshold.name, threshold);
  if (target >= 0) d.set(Keys::SwitcherKeys::attachedobjectID.name, target);
  return static_cast<int>(d.intFor("ID"));
}

void DemoBuilder::rope(int a, int b) {
  const tarvo::Value *da = find(a), *db = find(b);
  // An unknown ID adds no rope and reports nothing.
  if (!da || !db) return;
  ropes_.push_back({a, b, static_cast<float>(da->realFor("pos.x")), static_cast<float>(da->realFor("pos.y")),
                    static_cast<float>(db->realFor("pos.x")), static_cast<float>(db->realFor("pos.y"))});
}

void DemoBuilder::ropeToLineEnd(int a, int line, bool start) {
  const tarvo::Value *da = find(a), *dl = find(line);
  if (!da || !dl) return;
  // Line end points travel in view coordinates (y down).
  const float x =
      static_cast<float>(dl->realFor(start ? Keys::LineKeys::fromx.name : Keys::LineKeys::tox.name));
  // Undoes the flip made in line(): a start at y = 200 was stored as 568, and 768 - 568 gives 200
  // again, matching the upward y of the other end.
  const float y = kViewHeight - static_cast<float>(dl->realFor(start ? Keys::LineKeys::fromy.name
                                                                     : Keys::LineKeys::toy.name));
  ropes_.push_back(
      {a, line, static_cast<float>(da->realFor("pos.x")), static_cast<float>(da->realFor("pos.y")), x, y});
}

void DemoBuilder::setInactive(int id) {
  if (tarvo::Value* d = find(id)) d->set("active", false);
}

void DemoBuilder::setVelocity(int id, float vx, float vy) {
  if (tarvo::Value* d = find(id)) {
    d->set("vel.x", vx);
    d->set("vel.y", vy);
  }
}

// Spaces and bars are only spacing. Any other character takes up one step: x sets an event at 0.8,
// X at 1.0, and the rest are pauses. "x... X..." sets steps 0 and 4. Characters after the 32nd
// step are ignored.
void DemoBuilder::steps(int pattern, int track, const std::string& grid) {
  int n = 0;
  for (char c : grid) {
    if (c == ' ' || c == '|') continue;
    if (n >= 32) break;
    if (c == 'x' || c == 'X') session_.setStepEvent(n, pattern, track, true, c == 'X' ? 1.0f : 0.8f);
    ++n;
  }
  // The length goes straight to 32 even for 20 written steps; with 16 or fewer the count is left
  // as it is.
  if (n > 16) session_.setPatternStepCount(pattern, 32);
}

void DemoBuilder::arrangement(const std::vector<int>& patterns) {
  // The song is initialized before the patterns are added in the order given; a pattern may appear
  // more than once.
  session_.initSong();
  for (int p : patterns) session_.addSongPattern(p);
  session_.setSongMode(1);
  session_.setLoopMode(1);
}
