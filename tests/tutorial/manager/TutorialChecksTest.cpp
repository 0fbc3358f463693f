// The checks through a real stage on the hand clock, as a table: the stage's
// state before a report, the report, and whether it played a note and moved on.
#include <gtest/gtest.h>

#include <functional>

#include "platform/foundation/NotificationCenter.h"
#include "stage/objects/MObjectBlackHole.h"
#include "stage/objects/MObjectLine.h"
#include "stage/touch/MTouches.h"
#include "tutorial/TutorialFixture.h"

namespace {

// Checks which reports make the tutorial play a note and move to its next substep. Most cases are
// rows of a table: the fixture goes to a step, the row prepares the stage, and its codes are sent
// through the touches or the tools check. The tests after the table reach the same checks by other
// ways, through balls falling in the physics, a black hole or a dragged touch. They share the
// fixture's stage, manager and list of played notes, so the step must be set before the stage is
// prepared.
enum Family { Touches, Tools };

// Step and substep count from 0 while the names count from 1, so "2.5" is step 1, substep 4. A row
// that advances moves on by exactly one substep, however many codes it reports.
struct Row {
  const char* name;
  int step, substep;
  std::function<void(TutorialFixture&)> before;
  Family family;
  std::vector<int> codes;  // reported in order
  int notes;
  bool advances;
  std::function<void(TutorialFixture&)> after = nullptr;  // what else the report changed
};

// Puts n balls in a row 60 apart: three from the default x stand at 300, 360 and 420. The
// off-screen row passes 1500 to put them past the right edge.
void balls(TutorialFixture& f, int shape, int n, double x = 300) {
  for (int i = 0; i < n; ++i) f.addBall(shape, cpv(x + 60 * i, 300));
}
// The offset is taken from the manager's initpos. The rows show the limit of 1.6: 51 along either
// axis is enough, 50 along both is not.
void camera(TutorialFixture& f, double dx, double dy) {
  f.stage->physic_view_center = cpvadd(f.manager().initpos, cpv(dx, dy));
}
void selectSized(TutorialFixture& f, float ratio) {
  auto o = f.addBall(0, cpv(300, 300));
  o->transform_ratio = ratio;
  f.stage->setselectionobject(o);
}
auto none = [](TutorialFixture&) {};

// Step 4.2's grid: the steps set on the track of the selection, in a 32-step pattern.
void grid(TutorialFixture& f, const std::shared_ptr<MObject>& selection, int track, int from, int to) {
  // Both ends of the range are set: 0 to 15 gives sixteen steps and passes, while 1 to 31 gives
  // thirty-one and does not. So it matters which steps are set, not how many.
  const int pattern = static_cast<int>(Sequencer::instance().currentPatternIndex());
  // The pattern is made 32 long first, so that steps up to 31 lie within it.
  f.session->setPatternStepCount(pattern, 32);
  for (int s = from; s <= to; ++s) f.session->setStepEvent(s, pattern, track, true, 1.0f);
  // A null selection is passed for the row in which nothing is selected.
  f.stage->setselectionobject(selection);
}
void expectEffect(TutorialFixture& f, int slot, int fx, bool on) {
  EXPECT_EQ(f.session->getEffectFX(slot), fx) << slot;
  EXPECT_EQ(f.session->getEffectOn(slot), on) << slot;
}

// Neighbouring rows often differ in one thing, such as the tool chosen or not, or a number just
// inside or outside a limit, so that a failing name points at the rule. The list is built once, on
// the first call.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"1.1 line", 0, 0, none, Touches, {0}, 1, true},
      {"1.2 three circles", 0, 1, [](auto& f) { balls(f, 0, 3); }, Touches, {1}, 1, true},
      {"1.2 four circles", 0, 1, [](auto& f) { balls(f, 0, 4); }, Touches, {1}, 1, false},
      {"1.2 two circles", 0, 1, [](auto& f) { balls(f, 0, 2); }, Touches, {1}, 1, false},
      {"1.2 circle tool once", 0, 1, none, Tools, {0, 0}, 1, false},
      {"1.3 a line is another substep's", 0, 2, none, Touches, {0}, 0, false},
      {"1.4 off-screen balls ignored", 0, 3, [](auto& f) { balls(f, 0, 2, 1500); }, Touches, {4}, 0, true},
      {"1.4 a ball left on screen", 0, 3, [](auto& f) { balls(f, 0, 1, 500); }, Touches, {4}, 1, false},
      {"1.4 empty stage", 0, 3, none, Touches, {4}, 0, true},
      {"1.5 undo", 0, 4, none, Tools, {67}, 1, true},
      {"1.6 pan 51 sideways", 0, 5, [](auto& f) { camera(f, 51, 0); }, Touches, {5}, 0, true},
      {"1.6 pan 51 down", 0, 5, [](auto& f) { camera(f, 0, -51); }, Touches, {5}, 0, true},
      {"1.6 pan 50", 0, 5, [](auto& f) { camera(f, 50, 50); }, Touches, {5}, 0, false},
      {"1.7 zoom out", 0, 6, none, Touches, {6}, 1, true},
      {"1.7 zoom in is 1.8's", 0, 6, none, Touches, {7}, 0, false},
      {"1.8 zoom in", 0, 7, none, Touches, {7}, 1, true},
      {"2.1 a square stands", 1, 0, [](auto& f) { balls(f, 1, 1); }, Touches, {1}, 1, true},
      {"2.1 a circle is not a square", 1, 0, [](auto& f) { balls(f, 0, 1); }, Touches, {1}, 0, false},
      {"2.2 a triangle", 1, 1, [](auto& f) { balls(f, 2, 1); }, Touches, {1}, 1, true},
      {"2.3 a rectangle", 1, 2, [](auto& f) { balls(f, 3, 1); }, Touches, {1}, 1, true},
      {"2.4 one kit-set change on the tablet", 1, 3, none, Tools, {68}, 0, true},
      {"2.4 a second change is 2.5's", 1, 3, none, Tools, {68, 68}, 0, true},
      {"2.5 circles before the tool", 1, 4, [](auto& f) { balls(f, 0, 3); }, Touches, {1}, 0, false},
      {"2.5 three circles after the tool",
       1,
       4,
       [](auto& f) {
         // The tool is reported while the row is being prepared: the same three circles without it
         // neither play nor advance. Notes it may play are cleared before the row's own code is
         // sent.
         f.manager().checktoolsaction(0);
         balls(f, 0, 3);
       },
       Touches,
       {1},
       1,
       true},
      {"2.5 two circles after the tool",
       1,
       4,
       [](auto& f) {
         // With the tool chosen but only two circles, the report plays its note and the substep
         // stays.
         f.manager().checktoolsaction(0);
         balls(f, 0, 2);
       },
       Touches,
       {1},
       1,
       false},
      {"2.6 mixer closed", 1, 5, none, Tools, {90}, 0, true},
      {"2.7 effects button: effects 9 and 3 on, no advance",
       1,
       6,
       none,
       Tools,
       {65},
       0,
       false,
       [](auto& f) {
         // Report 65 acts on the session alone: slot 0 gets effect 9 and slot 1 effect 3, both on.
         // It takes 91, in the next row, to move on.
         expectEffect(f, 0, 9, true);
         expectEffect(f, 1, 3, true);
       }},
      {"2.7 effects closed", 1, 6, none, Tools, {91}, 0, true},
      {"3.1 line before the tool", 2, 0, none, Touches, {0}, 0, false},
      {"3.1 line after the tool", 2, 0, none, Tools, {10}, 1, false},
      {"3.2 joint after the tool",
       2,
       1,
       [](auto& f) { f.manager().checktoolsaction(0); },
       Touches,
       {9},
       1,
       true},
      {"3.4 slower", 2, 3, none, Touches, {12}, 1, true},
      {"3.4 faster is 3.5's", 2, 3, none, Touches, {11}, 0, false},
      {"3.5 faster", 2, 4, none, Touches, {11}, 1, true},
      {"3.6 circle touched",
       2,
       5,
       [](auto& f) { f.stage->setselectionobject(f.addBall(0, cpv(300, 300))); },
       Touches,
       {2},
       1,
       true},
      // Any ball selected counts, touched or dropped and held by the click.
      {"3.6 square touched",
       2,
       5,
       [](auto& f) { f.stage->setselectionobject(f.addBall(1, cpv(300, 300))); },
       Touches,
       {2},
       1,
       true},
      {"3.6 triangle dropped and selected",
       2,
       5,
       [](auto& f) { f.stage->setselectionobject(f.addBall(2, cpv(300, 300))); },
       Touches,
       {1},
       1,
       true},
      {"3.6 a ball dropped, none selected",
       2,
       5,
       [](auto& f) { f.addBall(2, cpv(300, 300)); },
       Touches,
       {1},
       0,
       false},
      {"3.6 a line selected",
       2,
       5,
       [](auto& f) {
         // Something is selected here, but it is a line, and 3.6 counts only balls.
         auto line = MObjectLine::make(f.stage.get(), cpv(100, 500), cpv(600, 500), 1);
         f.stage->objectsadd(line);
         f.stage->setselectionobject(line);
       },
       Touches,
       {2},
       0,
       false},
      {"3.7 size 2.0", 2, 6, [](auto& f) { selectSized(f, 2.0f); }, Tools, {80}, 0, false},
      {"3.7 size 4.0", 2, 6, [](auto& f) { selectSized(f, 4.0f); }, Tools, {80}, 0, false},
      {"3.7 size 1.99", 2, 6, [](auto& f) { selectSized(f, 1.99f); }, Tools, {80}, 1, true},
      {"3.7 size 4.01", 2, 6, [](auto& f) { selectSized(f, 4.01f); }, Tools, {80}, 1, true},
      {"3.7 nothing selected", 2, 6, none, Tools, {80}, 0, false},
      {"3.8 shape changed", 2, 7, [](auto& f) { selectSized(f, 3); }, Tools, {81}, 1, true},
      {"3.9 static toggled", 2, 8, [](auto& f) { selectSized(f, 3); }, Tools, {82}, 1, true},
      {"4.1 source after the tool",
       3,
       0,
       [](auto& f) {
         // The source comes after its tool, code 20, as the circles of 2.5 come after theirs.
         f.manager().checktoolsaction(20);
         f.addSource(cpv(300, 300));
       },
       Touches,
       {1},
       1,
       true},
      {"4.1 palette scrolled", 3, 0, none, Tools, {100}, 1, false},
      {"4.2 steps 0-15 of a 32-step pattern",
       3,
       1,
       [](auto& f) { grid(f, f.addSource(cpv(300, 300), 2), 2, 0, 15); },
       Tools,
       {83},
       1,
       true},
      {"4.2 steps 1-31 of a 32-step pattern",
       3,
       1,
       [](auto& f) { grid(f, f.addSource(cpv(300, 300), 2), 2, 1, 31); },
       Tools,
       {83},
       0,
       false},
      {"4.2 another track's steps",
       3,
       1,
       [](auto& f) { grid(f, f.addSource(cpv(300, 300), 2), 1, 0, 31); },
       Tools,
       {83},
       0,
       false},
      {"4.2 a ball selected never",
       3,
       1,
       [](auto& f) {
         // A source stands on the stage and all 32 steps of track 0 are set, but the object
         // selected is a ball. Neither report counts, yet each still posts its position update,
         // hence the two.
         f.addSource(cpv(500, 300), 0);
         grid(f, f.addBall(0, cpv(300, 300)), 0, 0, 31);
       },
       Tools,
       {83, 83},
       0,
       false,
       [](auto& f) { EXPECT_EQ(f.count(TutorialNotifications::kTutorialAnim31Updatepos), 2); }},
      {"4.2 nothing selected never",
       3,
       1,
       [](auto& f) { grid(f, nullptr, 0, 0, 31); },
       Tools,
       {83},
       0,
       false},
      {"4.3 impulse", 3, 2, none, Touches, {10}, 1, true},
      {"4.4 swallows before the tool", 3, 3, none, Tools, {84, 84, 84, 84, 84, 84, 84, 84, 84, 84}, 0, false},
      {"4.4 nine swallows", 3, 3, none, Tools, {22, 84, 84, 84, 84, 84, 84, 84, 84, 84}, 1, false},
      {"4.4 ten swallows", 3, 3, none, Tools, {22, 84, 84, 84, 84, 84, 84, 84, 84, 84, 84}, 1, true},
  };
  return r;
}

}  // namespace

struct TutorialChecksTest : TutorialFixture {};

TEST_F(TutorialChecksTest, Table) {
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.name);
    // GoogleTest has already called SetUp once, so each row first takes that stage down and then
    // builds its own. Nothing carries over from one row to the next, and the last stage is left to
    // the closing TearDown.
    TearDown();
    SetUp();
    // The step comes before the preparation, as some rows report a tool there and the report has
    // to reach the right substep.
    at(r.step, r.substep);
    r.before(*this);
    // Only notes caused by the row's codes are counted, not those of preparing the stage.
    played.clear();
    for (int code : r.codes) {
      if (r.family == Touches)
        manager().checktouchesaction(code);
      else
        manager().checktoolsaction(code);
    }
    // Notes of the step-end group come with an advance to a step's last substep.
    int notes = 0;
    // The comparison adds 1 for each note shorter than 1.0 and 0 for longer ones. The tenth
    // swallow of 4.4 shows why: it reaches the last substep, and the row still expects only the
    // one note of the tool.
    for (const auto& p : played) notes += p.note.length < 1.0f;
    EXPECT_EQ(notes, r.notes);
    EXPECT_EQ(manager().currentstep(), r.step);
    EXPECT_EQ(manager().currentsubstep(), r.substep + (r.advances ? 1 : 0));
    if (r.after) r.after(*this);
  }
}

TEST_F(TutorialChecksTest, PhoneAdvancesOnTheFirstKitSetChange) {
  DeviceSettings phone = tabletDevice();
  phone.plateform = 1;
  phone.screenBounds = {568, 320};
  UIController::resetForTests(phone);
  // The controller has been reset for the phone, so it is given the fixture's stage again before
  // the step is set.
  UIController::instance().stage = stage;
  at(1, 3);
  manager().checktoolsaction(68);
  // One report of 68 is enough to go from substep 3 to 4.
  EXPECT_EQ(manager().currentsubstep(), 4);
  EXPECT_EQ(manager().setswipecount, 2);
}

TEST_F(TutorialChecksTest, ALineDrawnInStepOneThreeStays) {
  at(0, 2);
  auto line = MObjectLine::make(stage.get(), cpv(100, 500), cpv(600, 500), 1);
  stage->objectsadd(line);
  // Reporting a line in this substep must neither remove it, nor play a note, nor advance.
  manager().checktouchesaction(0);
  EXPECT_EQ(stage->objects().size(), 1u);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(manager().currentsubstep(), 2);
}

// The manager looks at what the stage still lists when it is called, so a ball has to be off the
// list before the call for the substep to end.
TEST_F(TutorialChecksTest, BoundsRemovalLooksAtTheListAfterTheStepsRemovals) {
  at(0, 3);
  auto ball = addBall(0, cpv(300, 300));
  // Still listed: no advance.
  manager().shapes_boundsremove();
  EXPECT_EQ(manager().currentsubstep(), 3);
  stage->removeobject(ball);
  manager().shapes_boundsremove();
  EXPECT_EQ(manager().currentsubstep(), 4);
}

TEST_F(TutorialChecksTest, BallLeavingThroughTheBoundsEndsStepOneFour) {
  at(0, 3);
  // A ball far below the floor falls into the removal bounds.
  addBall(0, cpv(300, 700));
  stage->play();
  // Gives the fall up to 100 steps of 0.1, ten seconds, and stops as soon as the substep changes;
  // the limit keeps a failure from looping for ever.
  for (int i = 0; i < 100 && manager().currentsubstep() == 3; ++i) advance(0.1);
  EXPECT_TRUE(stage->objects().empty());
  EXPECT_EQ(manager().currentsubstep(), 4);
}

TEST_F(TutorialChecksTest, TwoBallsLeavingThroughTheBoundsInOneStepEndStepOneFour) {
  at(0, 3);
  // Side by side, they fall into the removal bounds in the same step.
  addBall(0, cpv(300, 700));
  addBall(0, cpv(600, 700));
  stage->play();
  // Runs until the stage is empty, not until the substep changes, so that both balls are gone
  // before the check. It must then be 4 and not 5: two removals advance once.
  for (int i = 0; i < 100 && !stage->objects().empty(); ++i) advance(0.1);
  EXPECT_TRUE(stage->objects().empty());
  EXPECT_EQ(manager().currentsubstep(), 4);
}

TEST_F(TutorialChecksTest, TheTenthSwallowRunsTheScriptAfterThePhysicsStep) {
  at(3, 3);
  manager().checktoolsaction(22);
  // Nine swallows are reported by hand, one short of the ten needed, so the real one that follows
  // is the tenth.
  for (int i = 0; i < 9; ++i) manager().checktoolsaction(84);
  // The tenth: a black hole swallows a ball. The stage reports it once the
  // step has returned, so the script runs at once, outside the step.
  std::vector<bool> lockedAtNext;
  // Notes, at each post, whether Chipmunk's space is locked, as it is during a step. Bodies and
  // shapes cannot be added or removed while it is, so the script has to run outside.
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      AppNotifications::kTutorialNextShow,
      [&](const tarvo::Notification&) { lockedAtNext.push_back(cpSpaceIsLocked(stage->space())); });
  stage->objectsadd(MObjectBlackHole::make(stage.get(), 22, 1, cpv(500, 600), 0.5f));
  // Straight above the hole, 100 higher, so it falls in.
  addBall(0, cpv(500, 500));
  stage->play();
  for (int i = 0; i < 40 && count(AppNotifications::kTutorialNextShow) == 0; ++i) advance(0.1);
  // One entry, and it is false: posted once, with the space unlocked.
  EXPECT_EQ(lockedAtNext, std::vector<bool>{false});
  EXPECT_EQ(manager().currentsubstep(), 4);
  EXPECT_EQ(count(AppNotifications::kTutorialNextShow), 1);
}

// Only the sideways distance counts, and it must be more than 50 either way: 51 and -80 pass, 50
// and -50 do not, nor does 200 straight down.
TEST_F(TutorialChecksTest, StepOneThreeWantsMoreThanFiftyPointsSideways) {
  struct Row {
    double dx, dy;
    bool advances;
  } rows[] = {{51, 0, true}, {-80, 30, true}, {50, 0, false}, {0, 200, false}, {-50, 120, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.dx << "," << r.dy);
    TearDown();
    SetUp();
    at(0, 2);
    auto ball = addBall(0, cpv(400, 300));
    MTouches& touches = *stage->touchhandler();
    tarvo::Touch t;
    t.id = 1;
    // Starts on the ball's own centre, so the touch takes hold of it, and with no movement yet as
    // both locations are equal.
    t.windowLocation = t.previousWindowLocation = {400, 300};
    touches.touches_began({&t});
    advance(0.05);
    const int notes = static_cast<int>(played.size());
    EXPECT_EQ(notes, 1);  // the touch on the ball
    for (int i = 1; i <= 5; ++i) {
      // The old place is stored before the new one is set, so each event carries its own small
      // move. For dx = 51 that is 10.2 a time, ending at 451.
      t.previousWindowLocation = t.windowLocation;
      t.phase = tarvo::TouchPhase::Moved;
      t.windowLocation = {400 + r.dx * i / 5, 300 + r.dy * i / 5};
      touches.touches_moved({&t});
      advance(1.0 / 60);
    }
    t.phase = tarvo::TouchPhase::Ended;
    touches.touches_ended({&t});
    EXPECT_EQ(manager().currentsubstep(), r.advances ? 3 : 2);
    // The touch on the ball gave one note; a drag that is far enough adds a second.
    EXPECT_EQ(static_cast<int>(played.size()), r.advances ? 2 : 1);
  }
}
