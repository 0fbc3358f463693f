// The script of the substeps, as a table: the stage before entering a
// substep, and what the stage and the posted notifications show after.
#include <gtest/gtest.h>

#include <functional>

#include "app/AppSettingsKeys.h"
#include "tutorial/TutorialFixture.h"

namespace {

// Enters substeps the way the tutorial does and checks what the stage holds and which
// notifications went out. rows() pairs a preparation with a check for each case; the Table test
// stands on the place before, prepares, empties the record, makes one move and checks, so the
// record belongs to that move. lines() and expectFloor() look for the floor line among the stage's
// objects, which stay owned by the stage. The tests after the table cover what one row cannot
// show, such as cancelled delays, a stop, or a step out of range.
std::vector<MObjectLine*> lines(MStage& s) {
  std::vector<MObjectLine*> out;
  for (const auto& o : s.objects())
    if (auto* l = dynamic_cast<MObjectLine*>(o.get())) out.push_back(l);
  return out;
}

// step and substep count from zero while the names count from one, so "2.5" is step 1, substep 4.
// before runs at the preceding place, check after the move.
struct Row {
  const char* name;
  int step, substep;  // entered from the substep before (or by the next button at a step's start)
  std::function<void(TutorialFixture&)> before;
  std::function<void(TutorialFixture&)> check;
};

// y is the height of the right end and rise what the left end differs by: rise 200 with y 1300
// expects from.y 1100. Exactly one line may be on the stage. The ASSERT guards l[0], but it leaves
// only this helper and the calling check goes on.
void expectFloor(TutorialFixture& f, double rise, double y) {
  auto l = lines(*f.stage);
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0]->from.x, -1000);
  EXPECT_EQ(l[0]->from.y, y - rise);
  EXPECT_EQ(l[0]->to.x, 2060);
  EXPECT_EQ(l[0]->to.y, y);
  EXPECT_EQ(l[0]->type, 1);
}

// Built once on the first call. The lambdas capture nothing and get the fixture as an argument, so
// the table can outlive any one test.
const std::vector<Row>& rows() {
  static const std::vector<Row> r = {
      {"1.1 line tool and the start notes", 0, 0, [](auto&) {},
       [](auto& f) {
         EXPECT_EQ(f.stage->physic_shape_type, 10);
         EXPECT_EQ(f.posted->names().back(), TutorialNotifications::kTutorialStepupdate);
       }},
      {"1.6 circle tool, the camera's centre kept", 0, 5,
       [](auto& f) {
         f.stage->eraser = true;
         f.stage->physic_view_center = cpv(600, 400);
       },
       [](auto& f) {
         EXPECT_FALSE(f.stage->eraser);
         EXPECT_EQ(f.stage->physic_shape_type, 0);
         // before moved the camera, so this shows that initpos is taken on entering the substep.
         EXPECT_EQ(f.manager().initpos.x, 600);
         EXPECT_EQ(f.manager().initpos.y, 400);
       }},
      {"2.1 clear stage, recentred, floor line, notification last", 1, 0,
       [](auto& f) {
         f.addBall(0, cpv(300, 300));
         f.stage->zoom_ratio = 1;
         f.stage->physic_view_center = cpv(700, 100);
       },
       [](auto& f) {
         expectFloor(f, 0, 1300);
         EXPECT_FLOAT_EQ(f.stage->zoom_ratio, 0.25f);
         // The zoom is right at once, but the camera gets 0.3 s to reach (512, 384), the middle of
         // a 1024 by 768 view.
         f.advance(0.3);
         EXPECT_EQ(f.stage->physic_view_center.x, 512);
         EXPECT_EQ(f.stage->physic_view_center.y, 384);
         const auto names = f.posted->names();
         ASSERT_FALSE(names.empty());
         EXPECT_EQ(names.back(), TutorialNotifications::kTutorialStepupdate);
         EXPECT_EQ(f.count(TutorialNotifications::kTutorialStepupdate), 1);
         EXPECT_EQ(f.count(AppNotifications::kTutorialToolsShowShape), 1);
       }},
      {"2.5 balls go, the floor line stays, grid shown", 1, 4,
       [](auto& f) {
         f.addBall(1, cpv(300, 300));
         f.addBall(3, cpv(500, 300));
         f.addSource(cpv(700, 300));
         f.stage->gridsethidden(true);
       },
       [](auto& f) {
         EXPECT_EQ(lines(*f.stage).size(), 1u);
         // Both balls must be gone, whatever their family, so the count would catch one left
         // behind.
         EXPECT_EQ(f.stage->objects().size(), 2u);  // the floor line and the source
         EXPECT_FALSE(f.stage->gridhidden());
       }},
      {"3.1 only a floor line, mixer reset, both effects off", 2, 0,
       [](auto& f) {
         f.stage->mixersettings_set(1, 0, 0.1f);
         EffectController::instance().setEffectOn(0, true);
         EffectController::instance().setEffectOn(1, true);
         // Without this the checks for "off" would pass even if the effects had never been on.
         ASSERT_TRUE(f.session->getEffectOn(0) && f.session->getEffectOn(1));
       },
       [](auto& f) {
         EXPECT_FALSE(f.session->getEffectOn(0));
         EXPECT_FALSE(f.session->getEffectOn(1));
         // The floor of Step 2 again: what rolls off the user's line stays in view.
         expectFloor(f, 0, 1300);
         EXPECT_EQ(f.stage->objects().size(), 1u);
         // A new stage supplies the default mixer values, so the row does not have to repeat them
         // as numbers.
         MStage fresh(2);
         for (int k = 0; k < 5; ++k)
           EXPECT_EQ(f.stage->mixersettings_get(1, k), fresh.mixersettings_get(1, k)) << k;
         fresh.releaseprepare();
         EXPECT_EQ(f.count(AppNotifications::kTutorialCommandSettings), 1);
       }},
      {"4.1 transform ratio 2, floor raised by 200", 3, 0, [](auto&) {},
       [](auto& f) {
         EXPECT_FLOAT_EQ(f.stage->physic_transform_ratio, 2.0f);
         expectFloor(f, 200, 1300);
       }},
      {"4.2 the first source in list order", 3, 1,
       [](auto& f) {
         f.addBall(0, cpv(200, 300));
         f.addSource(cpv(400, 300), 3);
         f.addSource(cpv(600, 300), 1);
       },
       [](auto& f) {
         // The selection is delayed: nothing is posted on entry, and it has to arrive within 0.2
         // s.
         EXPECT_EQ(f.count(StageNotifications::kStagetoolsShapeShow), 0);
         f.advance(0.2);
         EXPECT_EQ(f.count(AppNotifications::kTutorialToolsShowShapetoolbar), 1);
         ASSERT_EQ(f.count(StageNotifications::kStagetoolsShapeShow), 1);
         for (const auto& e : f.posted->notes)
           if (e.name == StageNotifications::kStagetoolsShapeShow) {
             // The list runs floor line, ball, source, source, so index 2 is the source added
             // first.
             EXPECT_EQ(e.object.asObject().get(), f.stage->objects()[2].get());
           }
       }},
      {"4.2 without a source only the toolbar", 3, 1, [](auto& f) { f.addBall(0, cpv(200, 300)); },
       [](auto& f) {
         f.advance(0.2);
         EXPECT_EQ(f.count(AppNotifications::kTutorialToolsShowShapetoolbar), 1);
         EXPECT_EQ(f.count(StageNotifications::kStagetoolsShapeShow), 0);
       }},
      {"4.3 nothing selected posts no toolbar hide", 3, 2, [](auto&) {},
       [](auto& f) { EXPECT_EQ(f.count(StageNotifications::kStagetoolsShapeHide), 0); }},
      {"4.4 nothing selected posts no toolbar hide; ratio 6", 3, 3, [](auto&) {},
       [](auto& f) {
         EXPECT_EQ(f.count(StageNotifications::kStagetoolsShapeHide), 0);
         EXPECT_FLOAT_EQ(f.stage->physic_transform_ratio, 6.0f);
       }},
      {"4.4 a selection is cleared", 3, 3,
       [](auto& f) { f.stage->setselectionobject(f.addBall(0, cpv(200, 300))); },
       [](auto& f) {
         EXPECT_EQ(f.count(StageNotifications::kStagetoolsShapeHide), 1);
         EXPECT_EQ(f.stage->getselectionobject(), nullptr);
       }},
      {"4.5 step end, launchtutorial", 3, 4, [](auto&) {},
       [](auto& f) {
         EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(AppSettingsKeys::kLaunchTutorial));
         const std::vector<std::string> tail = {
             AppNotifications::kTutorialToolsHideShapes, AppNotifications::kTutorialToolsHideCommand,
             AppNotifications::kTutorialToolsHideShapetoolbar, AppNotifications::kTutorialNextShow,
             TutorialNotifications::kTutorialStepupdate};
         // The whole list is compared, so an extra notification or another order fails as well.
         EXPECT_EQ(f.posted->names(), tail);
       }},
  };
  return r;
}

}  // namespace

struct TutorialScriptTest : TutorialFixture {};

TEST_F(TutorialScriptTest, Table) {
  for (const Row& r : rows()) {
    SCOPED_TRACE(r.name);
    // gtest has already run SetUp once, so each row takes that fixture down and builds a new one;
    // the last one is left for gtest to tear down.
    TearDown();
    SetUp();
    // Stand on the substep before and enter this one as the tutorial does.
    if (r.substep == 0) {
      // A step's start is reached from substep 0 of the step before with the next button. Step 0
      // has no step before it and is entered through start.
      at(r.step == 0 ? 0 : r.step - 1, 0);
      r.before(*this);
      // Emptied after before has run, so that what the preparation posted is not counted.
      posted->notes.clear();
      if (r.step == 0)
        manager().start(0, "");
      else
        manager().stepnext();
    } else {
      at(r.step, r.substep - 1);
      r.before(*this);
      posted->notes.clear();
      manager().gotosubstep(r.substep);
    }
    EXPECT_EQ(manager().currentstep(), r.step);
    EXPECT_EQ(manager().currentsubstep(), r.substep);
    r.check(*this);
  }
}

TEST_F(TutorialScriptTest, PhoneFloorLine) {
  DeviceSettings phone = tabletDevice();
  phone.plateform = 1;
  phone.screenBounds = {568, 320};
  UIController::resetForTests(phone);
  // The controller has just been reset for the phone, so it is given the stage again before at()
  // enters the step that draws the floor.
  UIController::instance().stage = stage;
  at(1, 0);
  expectFloor(*this, 0, 1200);
}

TEST_F(TutorialScriptTest, StopLeavesMinusOneAndCancelsTheDelayedSelection) {
  at(3, 0);
  addSource(cpv(400, 300));
  // Leaves the toolbar and the selection waiting on the clock, with a source present that could be
  // selected.
  manager().gotosubstep(1);
  manager().stop();
  EXPECT_EQ(manager().currentstep(), -1);
  EXPECT_EQ(manager().currentsubstep(), -1);
  EXPECT_FALSE(manager().active());
  const auto names = posted->names();
  ASSERT_GE(names.size(), 2u);
  // The update comes before the hide, and the size check above keeps this index in range.
  EXPECT_EQ(names[names.size() - 2], TutorialNotifications::kTutorialStepupdate);
  EXPECT_EQ(names.back(), TutorialNotifications::kTutorialHide);
  // From here only what the passing time posts is recorded; half a second is well past the 0.2 s
  // within which both would arrive.
  posted->notes.clear();
  advance(0.5);
  EXPECT_EQ(count(StageNotifications::kStagetoolsShapeShow), 0);
  EXPECT_EQ(count(AppNotifications::kTutorialToolsShowShapetoolbar), 0);
}

TEST_F(TutorialScriptTest, ANewSubstepCancelsTheDelayedToolbar) {
  at(2, 4);
  manager().gotosubstep(5);
  // Follows with no clock time in between, so the toolbar delayed by substep 5 is still waiting
  // when it is replaced.
  manager().gotosubstep(6);
  advance(0.5);
  EXPECT_EQ(count(AppNotifications::kTutorialToolsShowShapetoolbar), 0);
}

TEST_F(TutorialScriptTest, StartShowsTheOverlayThenUpdatesIt) {
  manager().setActive(true);
  manager().start(2, "song.tarvo");
  EXPECT_EQ(manager().frompage(), 2);
  EXPECT_EQ(manager().getfromsongfilename(), "song.tarvo");
  const auto names = posted->names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.front(), TutorialNotifications::kTutorialShow);
  EXPECT_EQ(names.back(), TutorialNotifications::kTutorialStepupdate);
}

TEST_F(TutorialScriptTest, StepsOutsideTheTutorialPostNothing) {
  at(3, 4);
  manager().stepnext();  // step 4 does not exist
  // Relies on at() leaving the record empty, since nothing is cleared here.
  EXPECT_TRUE(posted->notes.empty());
}

TEST_F(TutorialScriptTest, SubstepsWithoutEntryActionsOnlyUpdateTheOverlay) {
  at(0, 1);
  manager().gotosubstep(2);
  EXPECT_EQ(posted->names(), std::vector<std::string>{TutorialNotifications::kTutorialStepupdate});
}
