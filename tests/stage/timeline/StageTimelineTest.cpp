// The timeline: the stage's timeline does nothing when asked to record, seek
// or undo; the record classes record events frame by frame, play them back on
// a stage, crop, and travel through a keyed archive.
#include <memory>

#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "stage/StageFixture.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/timeline/MTimeline.h"
#include "stage/timeline/MTimelineFrame.h"
#include "stage/timeline/MTimelineObject.h"

namespace stagetest {
namespace {

// A stand-in for the song format's rebuilder: a ball of the stored code at "pos.x"/"pos.y".
std::shared_ptr<MObject> rebuildBall(MStage& s, const tarvo::Value& d) {
  // A code that isn't a ball's yields nullptr and leaves the stage untouched.
  const int code = static_cast<int>(d.intFor("shape_type"));
  if (!ObjectKindTable::isball(code)) return nullptr;
  // Stored y runs the other way over a 768-point height, so a stored 600 becomes 168 on the stage.
  // The dictionary holds no size, hence the fixed 0.5.
  auto b = MObjectBasic::make(&s, code, static_cast<int>(d.intFor("type")),
                              cpv(d.realFor("pos.x"), 768 - d.realFor("pos.y")), 0.5f);
  s.objectsadd(b);
  return b;
}

// Keeps y as it is stored; rebuildBall does the flip, so callers must not flip it first.
tarvo::Value ballDict(int code, double x, double y, int type = 0) {
  tarvo::Value d = tarvo::Value::dictionary();
  d.set("shape_type", code);
  d.set("type", type);
  d.set("pos.x", x);
  d.set("pos.y", y);
  return d;
}

class TimelineTest : public StageTest {
 protected:
  // The rebuilder is set on the class, not on one timeline, so it outlives a stage and has to be
  // cleared again in TearDown.
  void SetUp() override {
    StageTest::SetUp();
    MTimeline::setRebuilder(rebuildBall);
  }
  void TearDown() override {
    MTimeline::setRebuilder(nullptr);
    StageTest::TearDown();
  }
};

// The stage holds one ball, so a recording, seek, undo or clear that did touch it would show in
// the final object count.
TEST_F(TimelineTest, StageTimelineIsInert) {
  auto s = makeStage();
  ball(*s, 0, 0, 300, 300);
  MTimeline& t = s->timeline();
  t.start();
  t.addobjectevent(0, ballDict(0, 1, 2));
  t.timelinestep();
  t.seek(12);
  t.undo();
  t.crop();
  t.stop();
  t.clear();
  EXPECT_EQ(t.framescount(), 0);
  EXPECT_EQ(t.currentframe(), 0);
  EXPECT_TRUE(t.gettimelineframes().empty());
  EXPECT_TRUE(t.gettimelineobjects().empty());
  auto f = std::make_shared<MTimelineFrame>(*s);
  t.settimelinframes({f}, {std::make_shared<MTimelineObject>(&t, 3)});
  EXPECT_TRUE(t.gettimelineframes().empty()) << "lists from a song change nothing";
  EXPECT_EQ(s->objects().size(), 1u);
}

// The record takes its frame numbers from the timeline it was built with, so setCurrentframe
// before addevent decides where an event lands. Here the record is driven directly, without the
// stage's own timeline calls.
TEST_F(TimelineTest, ObjectRecordsEventsPerFrameInOrder) {
  auto s = makeStage();
  MTimeline& t = s->timeline();
  MTimelineObject rec(&t, 4);
  t.setCurrentframe(2);
  rec.addevent(0, ballDict(1, 100, 600));
  rec.addevent(2, tarvo::Value::dictionary());
  t.setCurrentframe(5);
  tarvo::Value drag = tarvo::Value::dictionary();
  drag.set("pos.x", 300.0);
  drag.set("pos.y", 500.0);
  rec.addevent(3, drag);
  t.setCurrentframe(9);
  tarvo::Value stop = tarvo::Value::dictionary();
  stop.set("impulse.x", 10.0);
  stop.set("impulse.y", 0.0);
  rec.addevent(4, stop);
  // Four events make three entries: both events added at frame 2 share the first one, in the order
  // they came, and frames 5 and 9 hold one each.
  EXPECT_EQ(rec.eventtimes, (std::vector<int>{2, 5, 9}));
  ASSERT_EQ(rec.eventactions.size(), 3u);
  EXPECT_EQ(rec.eventactions[0].size(), 2u);
  EXPECT_EQ(rec.eventactions[0][1].intFor("action"), 2);
  EXPECT_EQ(rec.eventscount(), 3);
  EXPECT_EQ(rec.debug(),
            "---MTimelineObject ID=4\nframeindex=2\n---action=CREATION\n---action=DRAG_START\nframeindex=5\n"
            "---action=DRAG\nframeindex=9\n---action=DRAG_STOP\n");

  // Playback from frame 0 on the same stage.
  t.setCurrentframe(0);
  rec.initplayback();
  EXPECT_EQ(rec.nexteventtime(), 2);
  for (int f = 0; f <= 9; ++f) {
    t.setCurrentframe(f);
    rec.step();
    // One step carries out all the actions of its frame: the ball is created and its drag started
    // within frame 2.
    if (f == 2) {
      ASSERT_EQ(s->objects().size(), 1u);
      EXPECT_TRUE(s->objects()[0]->dragging);
    }
  }
  ASSERT_EQ(s->objects().size(), 1u);
  const MObject& o = *s->objects()[0];
  EXPECT_FALSE(o.dragging);
  // The test never advances the physics, so the ball still stands exactly where the drag of frame
  // 5 put it, while the stop at frame 9 has already given it a velocity.
  EXPECT_NEAR(cpBodyGetPosition(o.body).x, 300, 1e-9);
  EXPECT_GT(cpBodyGetVelocity(o.body).x, 0) << "thrown by the stop's impulse";
  EXPECT_EQ(rec.nexteventtime(), -1);

  // Cropping keeps the entry of the current frame itself: 2 and 5 stay, 9 goes, and the index,
  // which had run past the end, falls back to the last entry left.
  t.setCurrentframe(5);
  rec.crop();
  EXPECT_EQ(rec.eventtimes, (std::vector<int>{2, 5}));
  EXPECT_EQ(rec.currentindex(), 1);
}

// The archive classes are registered before anything is read back. The unarchiver returns a
// general pointer, so a null after the cast means either a failed read or an object of another
// class.
TEST_F(TimelineTest, RecordsTravelThroughAKeyedArchive) {
  MTimeline::registerArchiveClasses();
  auto s = makeStage();
  MTimeline& t = s->timeline();
  MTimelineObject rec(&t, 7);
  rec.addevent(0, ballDict(2, 10, 20));
  t.setCurrentframe(3);
  rec.addevent(5, tarvo::Value::dictionary());
  std::string error;
  auto back = std::dynamic_pointer_cast<MTimelineObject>(
      tarvo::KeyedUnarchiver::unarchiveData(tarvo::KeyedArchiver::archivedData(rec), &error));
  ASSERT_NE(back, nullptr) << error;
  EXPECT_EQ(back->objectID(), 7);
  EXPECT_EQ(back->eventtimes, rec.eventtimes);
  ASSERT_EQ(back->eventactions.size(), 2u);
  // Each action is a dictionary with the event code under "action" and the recorded values nested
  // under "data".
  EXPECT_EQ(back->eventactions[0][0]["data"].intFor("shape_type"), 2);
  EXPECT_EQ(back->currentindex(), 0);
  // A record just read back reports no next event although it holds two frames; playback in the
  // test above begins with initplayback.
  EXPECT_EQ(back->nexteventtime(), -1);

  ball(*s, 3, 0, 200, 200);
  auto frame = MTimelineFrame(*s);
  auto fb = std::dynamic_pointer_cast<MTimelineFrame>(
      tarvo::KeyedUnarchiver::unarchiveData(tarvo::KeyedArchiver::archivedData(frame), &error));
  ASSERT_NE(fb, nullptr) << error;
  EXPECT_EQ(fb->objects.size(), frame.objects.size());
}

// Showing a frame replaces what the stage holds, so the ball placed at 500, 500 must be gone and
// two objects remain, not three.
TEST_F(TimelineTest, FrameShowsTheCapturedStage) {
  auto s = makeStage();
  MTimelineFrame f;
  f.objects = {ballDict(0, 100, 700, 1), ballDict(1, 300, 700, 0)};
  tarvo::Value rope = tarvo::Value::dictionary();
  // A rope stores the positions of its ends, here the same stored coordinates as the two balls.
  rope.set("bodyA.pos.x", 100.0);
  rope.set("bodyA.pos.y", 700.0);
  rope.set("bodyB.pos.x", 300.0);
  rope.set("bodyB.pos.y", 700.0);
  f.joints = {rope};
  ball(*s, 2, 0, 500, 500);
  f.show(*s);
  ASSERT_EQ(s->objects().size(), 2u);
  EXPECT_EQ(s->objects()[0]->ID, 0) << "IDs start again from 0";
  EXPECT_EQ(s->joints().size(), 1u);
  // The first ball is static and the second dynamic, 200 points apart, so only the rope keeps the
  // second near; 220 leaves room for some stretch.
  frames(*s, 30);
  EXPECT_LE(cpvdist(cpBodyGetPosition(s->objects()[0]->body), cpBodyGetPosition(s->objects()[1]->body)), 220)
      << "held by the rope";
}

}  // namespace
}  // namespace stagetest
