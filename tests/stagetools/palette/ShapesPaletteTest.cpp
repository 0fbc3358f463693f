// The shapes palette on a real stage: the column and its geometry, the
// placing tool chosen by taps (the source's family, the two effect pads, erase
// mode switched off), the eraser, MORE and swipes between pages, the skins,
// the tutorial's gates, reports and highlights, and shapes dragged out onto
// the stage.
#include <cmath>

#include "PaletteFixture.h"
#include "app/AppNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectSource.h"
#include "stage/song/MUndoManager.h"
#include "stage/touch/MTouches.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"

namespace palettetest {
namespace {

using tarvo::Point;
using tarvo::Rect;

// Passes `object` on as the note's payload; left out, the note carries an empty value. The
// tutorial test uses it to send a shape button's tag.
void post(const char* name, tarvo::Value object = {}) {
  tarvo::NotificationCenter::defaultCenter().post(name, std::move(object));
}

// The column stacks 50 points of eraser, 350 of scrolling shapes and 50 of MORE, which makes 450.
// From y 159 it ends at 609, so it is centred on 384, half the window's 768. The content is twice
// the scroll view's height, so the shapes fill exactly two pages.
TEST_F(PaletteTest, TheColumnSitsAtTheRightEdgeBetweenTheCorners) {
  EXPECT_EQ(strip->frame(), (Rect{974, 159, 50, 450}));
  EXPECT_EQ(strip->shapesscrollview()->frame(), (Rect{0, 50, 50, 350}));
  EXPECT_EQ(strip->shapescontentview()->frame(), (Rect{0, 0, 50, 700}));
  EXPECT_EQ(strip->eraserbutton()->frame(), (Rect{0, 0, 50, 50}));
  EXPECT_EQ(strip->morebutton()->frame(), (Rect{0, 400, 50, 50}));
  EXPECT_EQ(strip->morebutton()->superview(), strip.get());
  EXPECT_EQ(strip->morebutton()->tag(), -1);
  EXPECT_EQ(strip->pictogram(*strip->morebutton()), "arrow_down");
  EXPECT_FALSE(strip->shapesscrollview()->isScrollEnabled());

  // Tags in the order of the rows, not of their values. The first seven, 10 to 22, make the first
  // page and the rest, 21 to 124, the second, which is why some tests must turn the page before
  // they touch a button.
  const int tags[] = {10, 0, 1, 2, 3, 20, 22, 21, 23, 26, 28, 29, 24, 124};
  ASSERT_EQ(strip->shapesbuttons().size(), std::size(tags));
  for (size_t i = 0; i < std::size(tags); ++i) {
    const MButton& b = *strip->shapesbuttons()[i];
    SCOPED_TRACE(tags[i]);
    EXPECT_EQ(b.tag(), tags[i]);
    EXPECT_EQ(b.frame(), (Rect{0, 50.0 * double(i), 50, 50}));
    EXPECT_EQ(b.role(), StageToolsNotifications::kRoleShapes);
    // Row 0, the line (tag 10), is the one button here that does not create an object when dragged
    // out.
    EXPECT_EQ(b.createobject(), i > 0);
    EXPECT_TRUE(b.shouldscroll());
    EXPECT_FALSE(b.dohighlight());
    // The pictogram fits inside its button.
    EXPECT_EQ(b.getimgview()->frame(), (Rect{7, 7, 36, 36}));
  }
}

// Coming from another tool, the first tap on the source only selects it and leaves the family at
// 0. Each later tap moves the family on by one, 0 to 1, 2, 3 and back to 0, and the pictogram
// follows.
TEST_F(PaletteTest, TheSourceButtonCyclesTheFamilyOnlyOnceItIsTheTool) {
  stage->physic_shape_type = 3;
  strip->show();
  tap(button(20));
  EXPECT_EQ(stage->physic_shape_type, 20);
  EXPECT_EQ(stage->physic_source_shape_type, 0);
  EXPECT_EQ(strip->pictogram(button(20)), "shapespicto_repeater_circle");
  EXPECT_EQ(selectedtags(), std::vector<int>{20});
  for (const char* family : {"square", "triangle", "rectangle", "circle"}) {
    tap(button(20));
    SCOPED_TRACE(family);
    EXPECT_EQ(stage->physic_shape_type, 20);
    EXPECT_EQ(strip->pictogram(button(20)), std::string("shapespicto_repeater_") + family);
  }
  EXPECT_EQ(stage->physic_source_shape_type, 0);
  // One report for the tap that chose the tool and four for the taps that cycled the family, all
  // with the button's tag.
  EXPECT_EQ(tutorial.reported, std::vector<int>(5, 20));
  // A family outside the four is left alone.
  stage->physic_source_shape_type = 7;
  tap(button(20));
  EXPECT_EQ(stage->physic_source_shape_type, 7);
  EXPECT_EQ(strip->pictogram(button(20)), "shapespicto_repeater_circle");
}

// Both pads set the same tool code, 24, and differ only in the effect index, so the selected
// button has to be worked out from the two values together. The tutorial is told the button's tag
// instead: 124 stays 124 there although the tool becomes 24.
TEST_F(PaletteTest, EachEffectPadChoosesThePadToolWithItsSlot) {
  strip->show();
  tapshape(124);
  EXPECT_EQ(stage->physic_shape_type, 24);
  EXPECT_EQ(stage->fxcurrenteffectindex, 1);
  EXPECT_EQ(selectedtags(), std::vector<int>{124});
  EXPECT_FALSE(strip->eraserbutton()->isselected());
  tapshape(24);
  EXPECT_EQ(stage->physic_shape_type, 24);
  EXPECT_EQ(stage->fxcurrenteffectindex, 0);
  EXPECT_EQ(selectedtags(), std::vector<int>{24});
  EXPECT_EQ(tutorial.reported, (std::vector<int>{124, 24}));
}

TEST_F(PaletteTest, AShapeTapSwitchesEraseModeOff) {
  strip->show();
  // Set straight on the stage with no note posted, so it is the tap itself that has to clear the
  // mode.
  stage->eraser = true;
  tap(button(22));
  EXPECT_FALSE(stage->eraser);
  EXPECT_EQ(stage->physic_shape_type, 22);
  EXPECT_FALSE(strip->eraserbutton()->isselected());
  EXPECT_EQ(selectedtags(), std::vector<int>{22});
}

// Erase mode hides the selected shape without forgetting it: the tool stays 24 underneath, and its
// button shows selected again once the mode is off. Both eraser taps are reported, as action 50.
TEST_F(PaletteTest, TheEraserWithoutAHeldObjectTogglesEraseMode) {
  strip->show();
  tapshape(24);
  tap(*strip->eraserbutton());
  EXPECT_TRUE(stage->eraser);
  EXPECT_TRUE(strip->eraserbutton()->isselected());
  EXPECT_TRUE(selectedtags().empty());
  tap(*strip->eraserbutton());
  EXPECT_FALSE(stage->eraser);
  EXPECT_FALSE(strip->eraserbutton()->isselected());
  EXPECT_EQ(selectedtags(), std::vector<int>{24});
  EXPECT_EQ(tutorial.reported, (std::vector<int>{24, 50, 50}));
}

TEST_F(PaletteTest, TheEraserDeletesTheHeldObjectInOneUndoStep) {
  strip->show();
  stage->physic_shape_type = 1;
  ball(*stage, 1, 0, 300, 300);
  // A finger on the stage holds the ball; the top bar selects what it holds.
  MTouches& touches = *stage->touchhandler();
  tarvo::Touch finger;
  finger.id = 9;
  finger.windowLocation = finger.previousWindowLocation = {300, 300};
  touches.touches_began({&finger});
  // The eraser deletes only when an object is held; otherwise it toggles erase mode. Without this
  // check, a touch that missed the ball would send the rest of the test down the other path.
  ASSERT_EQ(touches.mode, MTouches::kHolding);
  stage->setselectionobject(touches.tap_object);
  // Counted after the ball is made and grabbed, so the differences below come from the eraser tap
  // alone.
  const size_t objects = stage->objects().size(), undos = stage->undomanager().count();
  const int saves = rig.songs.saves;

  tap(*strip->eraserbutton());
  EXPECT_EQ(stage->objects().size(), objects - 1);
  EXPECT_EQ(stage->undomanager().count(), undos + 1);
  EXPECT_EQ(touches.mode, MTouches::kIdle);
  EXPECT_EQ(stage->getselectionobject(), nullptr);
  EXPECT_FALSE(stage->eraser);  // erase mode as it was
  EXPECT_GT(rig.songs.saves, saves);
  EXPECT_EQ(tutorial.reported, std::vector<int>{50});
  // The step was taken before the removal: undoing brings the ball back.
  stage->undomanager().doundo();
  EXPECT_EQ(stage->objects().size(), objects);
  // The finger has stayed down through the erase and the undo; its touch is ended only here, when
  // the stage has already gone back to idle.
  touches.touches_ended({&finger});
}

TEST_F(PaletteTest, MoreTurnsThePageAndTheArrow) {
  strip->show();
  tap(*strip->morebutton());
  // Partway through the scroll the offset must already have left 0, which shows that the page
  // slides rather than jumps. The further 0.4 seconds let it settle at 350, seven rows of 50.
  advance(0.1);
  EXPECT_GT(strip->shapesscrollview()->contentOffset().y, 0);
  advance(0.4);
  EXPECT_DOUBLE_EQ(strip->shapesscrollview()->contentOffset().y, 350);
  // A half turn can be read back as plus or minus pi, so only the size of the angle is compared.
  EXPECT_NEAR(std::abs(strip->morebutton()->getimgview()->transform().angle()), M_PI, 1e-9);
  EXPECT_TRUE(UIController::instance().currentshapesmore);
  tap(*strip->morebutton());
  advance(0.5);
  EXPECT_DOUBLE_EQ(strip->shapesscrollview()->contentOffset().y, 0);
  EXPECT_EQ(strip->morebutton()->getimgview()->transform(), tarvo::AffineTransform::identity());
  EXPECT_FALSE(UIController::instance().currentshapesmore);
  EXPECT_TRUE(tutorial.reported.empty());  // MORE is gated, not reported
  // show always comes back to the first page.
  tap(*strip->morebutton());
  advance(0.5);
  strip->show();
  advance(0.5);
  EXPECT_DOUBLE_EQ(strip->shapesscrollview()->contentOffset().y, 0);
  EXPECT_EQ(strip->morebutton()->getimgview()->transform(), tarvo::AffineTransform::identity());
}

// Positive travel is upwards. The four swipes cover both ends: down on the first page moves
// nothing, up goes to 350, up again stays there, and down returns to 0. The reports are cleared
// before each one, so a swipe that moves nothing must still report exactly once.
TEST_F(PaletteTest, ASwipeOnAShapeButtonPagesLikeMoreAndIsReported) {
  strip->show();
  struct Swipe {
    double travel;
    double offset;  // after the swipe
  } swipes[] = {{-60, 0}, {60, 350}, {60, 350}, {-60, 0}};
  for (const Swipe& s : swipes) {
    SCOPED_TRACE(s.travel);
    tutorial.reported.clear();
    swipe(s.travel);
    EXPECT_DOUBLE_EQ(strip->shapesscrollview()->contentOffset().y, s.offset);
    EXPECT_EQ(tutorial.reported, std::vector<int>{StageToolsActions::kShapesScrolled});
  }
  // Each swipe starts on a shape button, the line on the first page and tag 21 on the second, so
  // one mistaken for a tap would have changed the tool.
  EXPECT_EQ(stage->physic_shape_type, 0);  // no swipe was a tap
}

TEST_F(PaletteTest, TheBlackAndWhiteSkinChangesOnlyTheBallPictograms) {
  stage->currentskin = 1;
  strip->show();
  const char* balls[] = {"circle", "square", "triangle", "rectangle"};
  // Row 0 is the line, so the four balls are rows 1 to 4, with tags 0 to 3.
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(strip->pictogram(*strip->shapesbuttons()[size_t(i) + 1]),
              std::string("bw_shapespicto_") + balls[i]);
  EXPECT_EQ(strip->pictogram(button(20)), "shapespicto_repeater_circle");
  EXPECT_EQ(strip->pictogram(button(10)), "shapesline");
  stage->currentskin = 0;
  // Writing the skin on the stage does not tell the palette; this note makes it choose its
  // pictograms again.
  post(StageToolsNotifications::kStagetoolsSkinupdate);
  EXPECT_EQ(strip->pictogram(button(2)), "shapespicto_triangle");
}

// A hidden palette ignores the update note and keeps its old selection, here tag 0 although the
// tool is already 26. That makes show responsible for reading the stage's state afresh.
TEST_F(PaletteTest, StateRefreshesOnlyWhileShown) {
  strip->show();
  strip->hide();
  stage->physic_shape_type = 26;
  post(StageNotifications::kStagetoolsShapesUpdate);
  EXPECT_EQ(selectedtags(), std::vector<int>{0});
  strip->show();
  EXPECT_EQ(selectedtags(), std::vector<int>{26});
  stage->physic_shape_type = 28;
  post(StageNotifications::kStagetoolsShapesUpdate);
  EXPECT_EQ(selectedtags(), std::vector<int>{28});
  // The source's pictogram follows the family on a reset, whatever the tool.
  stage->physic_source_shape_type = 2;
  post(StageToolsNotifications::kStagetoolsShapesReset);
  EXPECT_EQ(strip->pictogram(button(20)), "shapespicto_repeater_triangle");
}

TEST_F(PaletteTest, TheTutorialDimsAllButTheLineAndLightsWhatItShows) {
  tutorial.on = true;
  strip->show();
  for (const auto& b : strip->shapesbuttons())
    EXPECT_DOUBLE_EQ(b->alpha(), b->tag() == 10 ? 1 : 0.3) << b->tag();
  for (const MButton* b : {strip->eraserbutton(), strip->morebutton()}) {
    EXPECT_DOUBLE_EQ(b->alpha(), 0.3);
    EXPECT_FALSE(b->dohighlight());
  }
  // The note's object is the tag of the button to light. The others stay at 0.3, and the eraser
  // has a note of its own that needs no tag.
  post(AppNotifications::kTutorialToolsShowShape, 20);
  EXPECT_DOUBLE_EQ(button(20).alpha(), 1);
  EXPECT_DOUBLE_EQ(button(0).alpha(), 0.3);
  EXPECT_DOUBLE_EQ(strip->eraserbutton()->alpha(), 0.3);
  post(AppNotifications::kTutorialToolsShowEraser);
  EXPECT_DOUBLE_EQ(strip->eraserbutton()->alpha(), 1);
  // Once it is over, show lights everything again.
  tutorial.on = false;
  strip->show();
  for (const auto& b : strip->shapesbuttons()) EXPECT_DOUBLE_EQ(b->alpha(), 1) << b->tag();
  EXPECT_DOUBLE_EQ(strip->morebutton()->alpha(), 1);
  EXPECT_TRUE(strip->morebutton()->dohighlight());
}

TEST_F(PaletteTest, RefusedActionsDoNothing) {
  tutorial.on = true;
  // Shape tags and action codes share one set, because the tutorial is asked about both through
  // the same call.
  tutorial.refused = {0, StageToolsActions::kShapesEraser, StageToolsActions::kShapesMore};
  strip->show();
  // The tool is moved off 0 first; otherwise a tap on shape 0 that wrongly got through would leave
  // no trace.
  stage->physic_shape_type = 10;
  tap(button(0));
  tap(*strip->eraserbutton());
  tap(*strip->morebutton());
  advance(0.5);
  EXPECT_EQ(stage->physic_shape_type, 10);
  EXPECT_FALSE(stage->eraser);
  EXPECT_DOUBLE_EQ(strip->shapesscrollview()->contentOffset().y, 0);
  EXPECT_TRUE(tutorial.reported.empty());
  // A refused shape cannot be dragged out either.
  dragout(0, {500, 400});
  EXPECT_TRUE(stage->objects().empty());
}

struct DragCase {
  const char* name;
  int tag;
  double hold;  // seconds held just past the palette's edge
  Point drop;
  int code;      // the object placed
  bool carried;  // placed under the held finger and carried, rather than placed on release
};

// A quick drag places the object on release, while a pause just past the edge places it under the
// finger, which then carries it to the drop. Both must end at the same kind of result: one object
// at the drop point, its code as the current tool, one report and the stage idle.
TEST_F(PaletteTest, AShapeDraggedOutLandsAtTheDropPoint) {
  const DragCase cases[] = {
      {"circle let go at once", 0, 0, {500, 400}, 0, false},
      {"bumper held at the edge, then carried", 23, 0.3, {300, 200}, 23, true},
      {"planet", 21, 0, {640, 520}, 21, false},
  };
  strip->show();
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The stage is emptied for each case so that the only object found afterwards is the one just
    // dragged out.
    stage->removeallobjects();
    tutorial.reported.clear();
    NoteRecorder held({StageNotifications::kStagetoolsShapeShow});
    dragout(c.tag, c.drop, c.hold);
    // The note that shows an object's toolbar tells the two ways apart: it comes once for an
    // object held and carried, and not at all for one placed on release.
    EXPECT_EQ(held.notes.size(), c.carried ? 1u : 0u);
    EXPECT_EQ(tutorial.reported, std::vector<int>{c.tag});
    ASSERT_EQ(stage->objects().size(), 1u);
    const MObject& o = *stage->objects()[0];
    EXPECT_EQ(o.shape_type, c.code);
    EXPECT_NEAR(placeof(o).x, c.drop.x, 1e-6);
    EXPECT_NEAR(placeof(o).y, c.drop.y, 1e-6);
    EXPECT_EQ(stage->physic_shape_type, c.code);
    EXPECT_EQ(stage->touchhandler()->mode, MTouches::kIdle);
  }
}

// Three taps reach family 2: the first selects the source at family 0, the next two step to 1 and
// 2. The drag starts on that same button, already the tool, and must not count as a fourth tap
// that would move the family to 3.
TEST_F(PaletteTest, TheSourceDraggedOutKeepsItsFamily) {
  strip->show();
  tap(button(20));
  tap(button(20));
  tap(button(20));
  ASSERT_EQ(stage->physic_source_shape_type, 2);
  dragout(20, {400, 300});
  ASSERT_EQ(stage->objects().size(), 1u);
  auto source = std::dynamic_pointer_cast<MObjectSource>(stage->objects()[0]);
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->sourceshapetype(), 2);
  EXPECT_EQ(stage->physic_source_shape_type, 2);
  EXPECT_EQ(stage->physic_shape_type, 20);
  EXPECT_EQ(strip->pictogram(button(20)), "shapespicto_repeater_triangle");
}

// The object placed has the pads' shared code 24, not the tag 124. The slot lives in the stage's
// effect index, which the drag must set just as a tap does.
TEST_F(PaletteTest, TheSecondEffectPadDraggedOutDrivesSlotOne) {
  strip->show();
  dragout(124, {450, 350});
  ASSERT_EQ(stage->objects().size(), 1u);
  EXPECT_EQ(stage->objects()[0]->shape_type, 24);
  EXPECT_EQ(stage->fxcurrenteffectindex, 1);
  EXPECT_EQ(selectedtags(), std::vector<int>{124});
}

}  // namespace
}  // namespace palettetest
