// The basic object toolbar on a real stage: the row it shows for each kind of
// selected object and the toolbar value it records, and what its buttons do
// to the selected object when a finger taps them.
#include <gtest/gtest.h>

#include "BasicFixture.h"
#include "app/controls/ControlsLook.h"
#include "platform/ui/Image.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/toolbars/BasicToolbarRules.h"

namespace basicbartest {
namespace {

namespace names = StageToolsNotifications;

// ---- the row by kind -----------------------------------------------------------

struct RowCase {
  // Also used as the suffix of the generated test name, so it must be unique in the table and hold
  // only letters, digits or underscores.
  const char* kind;
  int code;
  // The value expected in the controller's currentshapetoolbar while the row is open. Circle,
  // rectangle, car and switcher share 1; 0 is kept for no open toolbar.
  int toolbar;
  double sizewidth;  // 0: no size bar
  // The table fills these by position, so a new flag put anywhere but at the end silently shifts
  // the meaning of the rows already written.
  bool shapetype, statictoggle, linebg, angvel, timescale, lforate, lfoparam, threshold;
};

// GoogleTest finds this by the argument's namespace and prints the kind in failure messages;
// without it the parameter would appear as raw bytes.
std::ostream& operator<<(std::ostream& os, const RowCase& c) {
  return os << c.kind;
}

class BasicRowTest : public BasicBarTest, public ::testing::WithParamInterface<RowCase> {};

// Runs once for each row of the table below, on the tablet layout, where the whole row is 600
// points wide.
TEST_P(BasicRowTest, ShowsTheControlsOfTheKindAndRecordsItsToolbar) {
  const RowCase& c = GetParam();
  select(add(c.code));
  EXPECT_TRUE(strip->visible());
  EXPECT_EQ(UIController::instance().currentshapetoolbar, c.toolbar);

  // A control counts as shown only if it exists, is not hidden and is attached to a parent, so one
  // the row never built and one it merely hides both read as absent.
  auto shown = [](const tarvo::View* v) { return v && !v->isHidden() && v->superview(); };
  EXPECT_TRUE(shown(strip->autopathrecbutton()));
  EXPECT_TRUE(shown(strip->autopathplaybutton()));
  EXPECT_TRUE(shown(strip->eraserbutton()));
  EXPECT_EQ(shown(strip->sizesliderbar()), c.sizewidth > 0);
  if (c.sizewidth > 0) {
    EXPECT_DOUBLE_EQ(strip->sizesliderbar()->frame().origin.x, 100);
    // The bar starts at 100 and fills the room the other controls leave: a circle's ends at 391,
    // before the shape-type button; a black hole's ends at 441, where the static toggle starts; a
    // planet's ends at 550.
    EXPECT_DOUBLE_EQ(strip->sizesliderbar()->frame().size.width, c.sizewidth);
  }
  EXPECT_EQ(shown(strip->shapetypebutton()), c.shapetype);
  EXPECT_EQ(shown(strip->staticbutton()), c.statictoggle);
  EXPECT_EQ(shown(strip->linebgview()), c.linebg);
  EXPECT_EQ(shown(strip->angvelsliderbar()), c.angvel);
  EXPECT_EQ(shown(strip->timescalesliderbar()), c.timescale);
  EXPECT_EQ(shown(strip->lfofrequencysliderbar()), c.lforate);
  EXPECT_EQ(shown(strip->lfoparambutton()), c.lfoparam);
  EXPECT_EQ(shown(strip->switcherthresholdsliderbar()), c.threshold);

  // The tolerance covers floating-point rounding alone; controls may touch but not overlap.
  expectSideBySide(*strip, 600, 1e-9);
  if (c.statictoggle) {
    EXPECT_DOUBLE_EQ(strip->staticbutton()->frame().origin.x, 441);
  }
  if (c.threshold) {
    // The threshold bar takes over the place of the line background, so the two must not be shown
    // together.
    EXPECT_EQ(strip->switcherthresholdsliderbar()->frame(), strip->linebgview()->frame());
  }
}

//                     kind          code toolbar size   type   static line   angvel time   rate   param
//                     thresh
INSTANTIATE_TEST_SUITE_P(
    Kinds, BasicRowTest,
    ::testing::Values(RowCase{"circle", 0, 1, 291, true, true, false, false, false, false, false, false},
                      RowCase{"rectangle", 3, 1, 291, true, true, false, false, false, false, false, false},
                      RowCase{"line", 10, 2, 0, false, false, true, false, false, false, false, false},
                      RowCase{"source", 20, 3, 291, true, true, false, false, false, false, false, false},
                      RowCase{"planet", 21, 6, 450, false, false, false, false, false, false, false, false},
                      RowCase{"blackhole", 22, 5, 341, false, true, false, false, false, false, false, false},
                      RowCase{"bumper", 23, 7, 341, false, true, false, false, false, false, false, false},
                      RowCase{"fxpad", 24, 12, 341, false, true, false, false, false, false, false, false},
                      RowCase{"cross", 26, 9, 241, false, false, false, true, false, false, false, false},
                      RowCase{"wheel", 27, 8, 241, false, false, false, true, false, false, false, false},
                      RowCase{"scale", 28, 10, 170, false, true, false, false, true, false, false, false},
                      RowCase{"lfo", 29, 11, 0, true, false, false, false, false, true, true, false},
                      RowCase{"car", 25, 1, 0, false, false, false, false, false, false, false, false},
                      RowCase{"switcher", 30, 1, 0, false, false, false, false, false, false, false, true}),
    [](const auto& info) { return std::string(info.param.kind); });

// Repeats the table's kinds with a phone-sized controller. The fixture's own strip was laid out
// for the tablet, so a second bar is built here.
TEST_P(BasicRowTest, FitsThePhoneLayout) {
  const RowCase& c = GetParam();
  DeviceSettings phone = tabletDevice();
  phone.plateform = 1;
  phone.screenBounds = {568, 320};
  // The reset must come before the bar is made, because the bar takes its size from the new ratio,
  // and the stage has to be handed to the controller again before the bar uses it.
  UIController::resetForTests(phone);
  UIController::instance().stage = stage;
  const double r = UIController::instance().uiratio;
  // Guards the test itself: at a ratio of 1 the scaled numbers would equal the plain ones and a
  // missing factor would go unnoticed.
  ASSERT_LT(r, 1);
  auto phonebar = std::make_shared<StageToolsShapeBasicView>();
  // 548r is the close button's start at 498r plus the 50r left for the button.
  EXPECT_NEAR(phonebar->frame().size.width, 548 * r, 1e-3);
  EXPECT_NEAR(phonebar->frame().size.height, 50 * r, 1e-3);
  stage->setselectionobject(add(c.code));
  phonebar->show();
  // The phone layout's fixed numbers meet the close button (at 498r) within half a point.
  expectSideBySide(*phonebar, 548 * r, 0.5);
  if (c.statictoggle) {
    EXPECT_NEAR(phonebar->staticbutton()->frame().origin.x, 369 - 109 * r, 1e-3);
  }
  EXPECT_EQ(UIController::instance().currentshapetoolbar, c.toolbar);
}

// The source leaves 3 behind, so reading 1 afterwards proves that the switcher's row writes the
// default instead of keeping the last value.
TEST_F(BasicBarTest, ASwitcherSelectedAfterASourceRecordsTheDefaultToolbar) {
  select(add(kindcode(ObjectKind::Source)));
  ASSERT_EQ(UIController::instance().currentshapetoolbar, 3);
  select(add(kindcode(ObjectKind::Switcher), 600, 300));
  EXPECT_EQ(UIController::instance().currentshapetoolbar, 1);
  // The size bar object still exists for a kind without one; it is hidden, not null.
  EXPECT_TRUE(strip->sizesliderbar()->isHidden());
}

TEST_F(BasicBarTest, EachShowBuildsANewSizeBarForTheKind) {
  select(add(kindcode(ObjectKind::Circle)));
  // Marked, so that a new bar tells itself from the old one whatever address it gets.
  strip->sizesliderbar()->setTag(99);
  select(add(kindcode(ObjectKind::Planet), 600, 300));
  EXPECT_NE(strip->sizesliderbar()->tag(), 99);
  EXPECT_DOUBLE_EQ(strip->sizesliderbar()->frame().size.width, 450);
  // Counting the size bars among the subviews catches an old bar left attached under the new one,
  // which the accessor alone would not reveal.
  size_t sizebars = 0;
  for (const auto& v : strip->subviews())
    if (auto* b = dynamic_cast<SliderBar*>(v.get()); b && b->role() == SliderBar::Size) ++sizebars;
  EXPECT_EQ(sizebars, 1u);
}

TEST_F(BasicBarTest, HideRecordsThatNoToolbarIsOpenAndNothingSelectedShowsNothing) {
  select(add(kindcode(ObjectKind::Circle)));
  strip->hide();
  EXPECT_FALSE(strip->visible());
  EXPECT_EQ(UIController::instance().currentshapetoolbar, 0);
  stage->setselectionobject(nullptr);
  // With no selection show() returns without opening the row, and the recorded toolbar stays at
  // the 0 that hide() wrote.
  strip->show();
  EXPECT_FALSE(strip->visible());
  EXPECT_EQ(UIController::instance().currentshapetoolbar, 0);
}

// ---- shape type ----------------------------------------------------------------

struct ShapeCase {
  // Shape codes before and after one press.
  int from, to;
};

class BasicShapeTypeTest : public BasicBarTest, public ::testing::WithParamInterface<ShapeCase> {};

// One press has to change the object, the shape code for newly placed objects, the undo stack, the
// save mark and the tutorial's record together.
TEST_P(BasicShapeTypeTest, ABallTakesTheNextShapeAndThePlacingToolFollows) {
  const auto o = add(GetParam().from);
  select(o);
  // Made after the selection, so that it holds just the notes of the press.
  NoteRecorder notes{StageNotifications::kStagetoolsShapesUpdate, names::kStagetoolsShapesReset};
  const size_t before = undos();
  press(strip->shapetypebutton());
  EXPECT_EQ(o->shape_type, GetParam().to);
  EXPECT_EQ(stage->physic_shape_type, GetParam().to);
  EXPECT_EQ(undos(), before + 1);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  // The order counts as well as the content: the shapes update is posted before the reset.
  EXPECT_EQ(notes.names(), (std::vector<std::string>{StageNotifications::kStagetoolsShapesUpdate,
                                                     names::kStagetoolsShapesReset}));
  EXPECT_EQ(tutorial.reported, std::vector<int>{StageToolsActions::kShapeTypeChanged});
  // A newly made Chipmunk shape belongs to all categories until a filter is set, so an object
  // whose shape was replaced must be put back on its normal layer.
  EXPECT_EQ(cpShapeGetFilter(o->shape).categories, MObject::kLayerNormal);
}

// The four cases close the cycle 0, 1, 2, 3 and back to 0.
INSTANTIATE_TEST_SUITE_P(Shapes, BasicShapeTypeTest,
                         ::testing::Values(ShapeCase{0, 1}, ShapeCase{1, 2}, ShapeCase{2, 3},
                                           ShapeCase{3, 0}));

TEST_F(BasicBarTest, ShapeTypeOnASourceChangesTheFamilyItEmits) {
  auto source = std::dynamic_pointer_cast<MObjectSource>(add(kindcode(ObjectKind::Source)));
  select(source);
  // Set to the source's own code beforehand, to show that the press leaves the placing tool alone
  // here, whereas for a ball the tool takes the new shape.
  stage->physic_shape_type = kindcode(ObjectKind::Source);
  // Four presses go round all the families, the last one wrapping from 3 to 0, with one undo step
  // for each press.
  for (int family : {1, 2, 3, 0}) {
    const size_t before = undos();
    press(strip->shapetypebutton());
    EXPECT_EQ(source->sourceshapetype(), family);
    EXPECT_EQ(source->shape_type, kindcode(ObjectKind::Source));
    EXPECT_EQ(stage->physic_source_shape_type, family);
    EXPECT_EQ(stage->physic_shape_type, kindcode(ObjectKind::Source));
    EXPECT_EQ(undos(), before + 1);
  }
}

TEST_F(BasicBarTest, ShapeTypeOnAnLfoAlternatesRampAndSquare) {
  auto lfo = std::dynamic_pointer_cast<MObjectLfo>(add(kindcode(ObjectKind::Lfo)));
  select(lfo);
  press(strip->shapetypebutton());
  EXPECT_EQ(lfo->lfotype, MObjectLfo::kSquare);
  EXPECT_EQ(stage->physic_lfo_type, MObjectLfo::kSquare);
  press(strip->shapetypebutton());
  EXPECT_EQ(lfo->lfotype, MObjectLfo::kRamp);
  EXPECT_EQ(stage->physic_lfo_type, MObjectLfo::kRamp);
  // Sine is not part of the button's alternation and is set directly; the next press leads back to
  // ramp.
  lfo->updatelfotype(MObjectLfo::kSine);
  press(strip->shapetypebutton());
  EXPECT_EQ(lfo->lfotype, MObjectLfo::kRamp);
  // Three presses make three steps; the direct change to sine adds none.
  EXPECT_EQ(undos(), 3u);
}

// ---- static --------------------------------------------------------------------

TEST_F(BasicBarTest, StaticOnARopedBallDropsTheRopeAndTheRopeStaysGoneWhenToggledBack) {
  const auto o = add(kindcode(ObjectKind::Circle));
  const auto anchor = add(kindcode(ObjectKind::Square), 500, 300);
  // The rope needs both bodies on the stage, which is why the anchor is added first.
  stage->jointsadd(MJoint::make(stage.get(), 0, o->body, anchor->body, cpvzero, cpvzero));
  ASSERT_EQ(stage->jointsofbody(o->body).size(), 1u);
  select(o);
  NoteRecorder notes{names::kStagetoolsShapeUpdate};
  press(strip->staticbutton());
  // Type 1 is static and 0 is moving.
  EXPECT_EQ(o->type, 1);
  EXPECT_TRUE(stage->jointsofbody(o->body).empty());
  // The joint must leave the stage's own list too, not merely stop being found through the ball's
  // body.
  EXPECT_TRUE(stage->joints().empty());
  EXPECT_EQ(strip->staticbutton()->getlabel()->textColor(), ControlsLook::cream);
  EXPECT_EQ(notes.names(), std::vector<std::string>{names::kStagetoolsShapeUpdate});
  EXPECT_EQ(tutorial.reported, std::vector<int>{StageToolsActions::kStaticToggled});
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  press(strip->staticbutton());
  EXPECT_EQ(o->type, 0);
  // Toggling back changes the type alone; a dropped joint is not made again. Getting the rope back
  // is a matter for undo, which received a step for each press.
  EXPECT_TRUE(stage->joints().empty());
  EXPECT_EQ(strip->staticbutton()->getlabel()->textColor(), ControlsLook::rgb(97, 101, 99));
  EXPECT_EQ(undos(), 2u);
}

// ---- LFO parameter -------------------------------------------------------------

struct LfoCase {
  // Suffix of the generated test name, so it follows the same rules as the kind in the row table.
  const char* name;
  int attachedcode;         // -1: attached to nothing
  std::vector<int> params;  // after each press, from speed (0)
};

std::ostream& operator<<(std::ostream& os, const LfoCase& c) {
  return os << c.name;
}

class BasicLfoParamTest : public BasicBarTest, public ::testing::WithParamInterface<LfoCase> {};

TEST_P(BasicLfoParamTest, EachPressTakesTheNextParameterWithItsTitle) {
  const LfoCase& c = GetParam();
  auto lfo = std::dynamic_pointer_cast<MObjectLfo>(add(kindcode(ObjectKind::Lfo)));
  // Attached before the selection, so the row opens with the target already known. A code of -1
  // skips this and leaves the LFO free.
  if (c.attachedcode >= 0) lfo->lfoattachobject(add(c.attachedcode, 700, 300), false);
  select(lfo);
  // The expected lists start from speed, so a different starting parameter would shift the
  // results.
  ASSERT_EQ(lfo->lfoparam, MObjectLfo::kSpeed);
  for (size_t i = 0; i < c.params.size(); ++i) {
    press(strip->lfoparambutton());
    EXPECT_EQ(lfo->lfoparam, c.params[i]) << "press " << i + 1;
    // The expected title comes from the same key function the rules provide, so this checks that
    // label and parameter agree, not the wording itself.
    EXPECT_EQ(strip->lfoparambutton()->getlabel()->text(),
              tarvo::Strings::localized(BasicToolbarRules::lfoparamtitlekey(c.params[i])));
    // The stack grows by one step a press until it reaches kMaxUndos and then keeps that size, so
    // a long list of presses cannot expect more.
    EXPECT_EQ(undos(), std::min<size_t>(i + 1, MUndoManager::kMaxUndos));
  }
}

// A free LFO cycles 1, 2, 0. An attached one jumps to 3 and cycles through what its target offers:
// a ball goes 3, 11, 4, 5, 6, 7 and back to 3, while a planet has just 3 and repeats it.
INSTANTIATE_TEST_SUITE_P(Targets, BasicLfoParamTest,
                         ::testing::Values(LfoCase{"nothing", -1, {1, 2, 0, 1}},
                                           LfoCase{"source", 20, {3, 8, 9, 11, 4, 5, 6, 7, 3}},
                                           LfoCase{"ball", 1, {3, 11, 4, 5, 6, 7, 3}},
                                           LfoCase{"cross", 26, {3, 10, 3}}, LfoCase{"fxpad", 24, {3, 12, 3}},
                                           LfoCase{"planet", 21, {3, 3}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BasicBarTest, RepeatingTheLastParameterStillTakesAnUndoStepAndMarksTheSong) {
  auto lfo = std::dynamic_pointer_cast<MObjectLfo>(add(kindcode(ObjectKind::Lfo)));
  lfo->lfoattachobject(add(kindcode(ObjectKind::Planet), 700, 300), false);
  select(lfo);
  press(strip->lfoparambutton());
  ASSERT_EQ(lfo->lfoparam, MObjectLfo::kSize);
  // The first press already marked the song, so without this reset the last check would pass by
  // itself. The undo steps live in the stage and survive it, which is why the count reaches 2.
  MSongManager::resetForTests();  // a fresh manager, with nothing marked for saving
  ASSERT_FALSE(MSongManager::instance().issaveneeded());
  press(strip->lfoparambutton());
  EXPECT_EQ(lfo->lfoparam, MObjectLfo::kSize);
  EXPECT_EQ(undos(), 2u);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

TEST_F(BasicBarTest, AnLfoTakingAnObjectRetitlesTheOpenToolbar) {
  auto lfo = std::dynamic_pointer_cast<MObjectLfo>(add(kindcode(ObjectKind::Lfo)));
  select(lfo);
  // The object is attached while the row is open and show() is not called again, so the new title
  // has to come from the attachment itself.
  lfo->lfoattachobject(add(kindcode(ObjectKind::Source), 700, 300), true);
  EXPECT_EQ(strip->lfoparambutton()->getlabel()->text(), tarvo::Strings::localized("Object - Size"));
}

// ---- motion path and close -----------------------------------------------------

TEST_F(BasicBarTest, RecordThenPlayThenStopTheMotionPath) {
  // The path states seen here are 0 for idle, 1 for recording and 2 for playing. PLAY is disabled
  // until there is something to play, and recording enables it.
  const auto o = add(kindcode(ObjectKind::Circle));
  select(o);
  EXPECT_TRUE(strip->autopathplaybutton()->isdisabled());
  press(strip->autopathrecbutton());
  EXPECT_EQ(o->autopath_state, 1);
  EXPECT_FALSE(strip->autopathplaybutton()->isdisabled());
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  // These points stand in for a finger dragging the ball. The next press then goes straight from
  // recording to playing, without stopping the recording first.
  o->autopath_setpoints({cpv(100, 100), cpv(120, 110), cpv(140, 120)});
  press(strip->autopathplaybutton());
  EXPECT_EQ(o->autopath_state, 2);
  press(strip->autopathplaybutton());
  EXPECT_EQ(o->autopath_state, 0);
  // Shown again, the row keeps PLAY enabled for the recorded path.
  strip->show();
  EXPECT_FALSE(strip->autopathplaybutton()->isdisabled());
}

TEST_F(BasicBarTest, ButtonsShowThePicturesOfTheObjectsState) {
  // The name of the bundle picture a button shows, "" when none of the
  // toolbar's pictures matches it pixel for pixel.
  auto picture = [](const MButton* b) -> std::string {
    // An image does not tell which file it came from, so the name is found by comparing it with
    // each candidate.
    const tarvo::ImageRef shown = b->getimgview()->image();
    for (const char* name :
         {"shapespicto_circle", "shapespicto_square", "shapespicto_triangle", "shapespicto_lfo_saw",
          "shapespicto_lfo_square", "autopath_rec_off", "autopath_rec_on", "play", "pause"}) {
      const tarvo::ImageRef img = tarvo::Image::named(name);
      // Different sizes are ruled out first; the loops below can then read the same coordinates in
      // both images.
      if (!shown || !img || img->pixelWidth() != shown->pixelWidth() ||
          img->pixelHeight() != shown->pixelHeight())
        continue;
      bool same = true;
      // Both loops test the flag, so the comparison ends at the first differing pixel.
      for (int y = 0; same && y < img->pixelHeight(); ++y)
        for (int x = 0; same && x < img->pixelWidth(); ++x) same = img->pixel(x, y) == shown->pixel(x, y);
      if (same) return name;
    }
    return "";
  };
  const auto o = add(kindcode(ObjectKind::Circle));
  select(o);
  EXPECT_EQ(picture(strip->shapetypebutton()), "shapespicto_circle");
  EXPECT_EQ(picture(strip->autopathrecbutton()), "autopath_rec_off");
  press(strip->shapetypebutton());
  EXPECT_EQ(picture(strip->shapetypebutton()), "shapespicto_square");
  press(strip->autopathrecbutton());
  EXPECT_EQ(picture(strip->autopathrecbutton()), "autopath_rec_on");
  o->autopath_setpoints({cpv(100, 100), cpv(140, 120)});
  press(strip->autopathplaybutton());
  // Playing ends the recording, so REC goes back to its off picture at the same press.
  EXPECT_EQ(picture(strip->autopathrecbutton()), "autopath_rec_off");
  EXPECT_EQ(picture(strip->autopathplaybutton()), "pause");
  // Selected again while it plays its path: REC off, PLAY shows pause.
  strip->show();
  EXPECT_EQ(picture(strip->autopathplaybutton()), "pause");

  auto source = std::dynamic_pointer_cast<MObjectSource>(add(kindcode(ObjectKind::Source), 600, 300));
  // Family 2 is the triangle: the button pictures what the source emits, not the source itself.
  source->shapeshapetypeupdate(2);
  select(source);
  EXPECT_EQ(picture(strip->shapetypebutton()), "shapespicto_triangle");
  // The ball is still playing its path, yet the source's row shows play, as the picture follows
  // the selected object's own state.
  EXPECT_EQ(picture(strip->autopathplaybutton()), "play");
  auto lfo = std::dynamic_pointer_cast<MObjectLfo>(add(kindcode(ObjectKind::Lfo), 200, 500));
  select(lfo);
  EXPECT_EQ(picture(strip->shapetypebutton()), "shapespicto_lfo_saw");
  press(strip->shapetypebutton());
  EXPECT_EQ(picture(strip->shapetypebutton()), "shapespicto_lfo_square");
}

TEST_F(BasicBarTest, MovesOfTheSelectedObjectRefreshTheOpenRowOnly) {
  auto cross = add(kindcode(ObjectKind::Cross));
  auto other = add(kindcode(ObjectKind::Wheel), 700, 300);
  select(cross);
  // A copy of the frame, so that later changes of the bar do not alter the value compared with.
  const tarvo::Rect before = strip->angvelsliderbar()->valueview()->frame();
  // The speed changes before either note is posted. If the row refreshed on the wheel's note, the
  // bar would move at once and the first comparison would fail; it has to wait for the note that
  // carries the cross.
  cross->updateangvel(10.0f);
  tarvo::NotificationCenter::defaultCenter().post(
      StageNotifications::kStagetoolsBasicshapeUpdate,
      tarvo::Value(std::static_pointer_cast<tarvo::Object>(other)));
  EXPECT_EQ(strip->angvelsliderbar()->valueview()->frame(), before);
  tarvo::NotificationCenter::defaultCenter().post(
      StageNotifications::kStagetoolsBasicshapeUpdate,
      tarvo::Value(std::static_pointer_cast<tarvo::Object>(cross)));
  EXPECT_NE(strip->angvelsliderbar()->valueview()->frame(), before);
}

TEST_F(BasicBarTest, TheCloseButtonAsksForTheCommandBar) {
  select(add(kindcode(ObjectKind::Circle)));
  // The button closes nothing by itself here; what is checked is the single note asking for the
  // command bar.
  NoteRecorder notes{names::kStagetoolsCommandDisplay};
  press(strip->eraserbutton());
  EXPECT_EQ(notes.names(), std::vector<std::string>{names::kStagetoolsCommandDisplay});
}

TEST_F(BasicBarTest, ButtonsDoNothingWithoutASelection) {
  const auto o = add(kindcode(ObjectKind::Circle));
  select(o);
  // The selection is cleared after the row was opened, without another show() or hide(), so the
  // presses below meet buttons that have no object to act on.
  stage->setselectionobject(nullptr);
  for (const MButton* b : {strip->shapetypebutton(), strip->staticbutton(), strip->autopathrecbutton()})
    press(b);
  EXPECT_EQ(o->shape_type, 0);
  EXPECT_EQ(o->type, 0);
  EXPECT_EQ(o->autopath_state, 0);
  // A press that changes nothing must not leave an empty undo step either.
  EXPECT_EQ(undos(), 0u);
}

}  // namespace
}  // namespace basicbartest
