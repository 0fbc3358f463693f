/*
 * Prepares the stage and the tools as the tutorial enters a substep. The manager's step and
 * substep are looked up in a table, the matching entry runs, and a notification then tells the
 * overlay to follow. Entries change the stage directly and reach toolbars and panels by posting
 * notifications, while the manager holds the marks that entries reset, such as the tools-touched
 * flag. The table counts from 0 and the function names from 1, so s2_5 belongs to 1, 4. The stage
 * may be absent, and its users check for that.
 */
#include "tutorial/script/TutorialScript.h"

#include "app/shell/UIController.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectSource.h"
#include "stage/world/MStage.h"
#include "tutorial/TutorialNotifications.h"
#include "tutorial/TutorialSettingsKeys.h"
#include "tutorial/manager/TutorialChecks.h"
#include "tutorial/manager/TutorialManager.h"

namespace {

using M = TutorialManager;
constexpr int kCircle = 0, kLine = 10, kSource = 20, kBlackHole = 22;

void post(const char* name, tarvo::Value object = {}) {
  tarvo::NotificationCenter::defaultCenter().post(name, std::move(object));
}

MStage* stage() {
  return M::stage();
}

// --- building blocks ---

void placingtool(int code, bool eraseroff) {
  if (MStage* s = stage()) {
    // The eraser is switched off only on request; otherwise its state is left as the user had it.
    if (eraseroff) s->eraser = false;
    s->physic_shape_type = code;
  }
  post(StageNotifications::kStagetoolsShapesUpdate);
}

void recentre(M& m) {
  if (MStage* s = stage()) m.recentre(*s);
}

// The selection goes; the frame stays visible but draws nothing without one.
void clearselection() {
  // The selection is cleared before the redraw, so that the frame is drawn without an object.
  if (MStage* s = stage()) {
    s->setselectionobject(nullptr);
    s->objectselectionview.hidden = false;
    s->objectselectionview.updatedisplay();
  }
  post(StageNotifications::kStagetoolsShapeHide);
}

void clearselectionifselected() {
  MStage* s = stage();
  // With nothing selected, neither the redraw nor the notice that hides the shape is issued.
  if (s && s->getselectionobject()) clearselection();
}

void dropselection() {
  if (MStage* s = stage()) s->setselectionobject(nullptr);
}

void removeall() {
  if (MStage* s = stage()) s->removeallobjects();
}

// A static line across the stage's floor, raised by `rise` at its left end.
void floorline(double rise) {
  MStage* s = stage();
  if (!s) return;
  // Smaller y is higher: with y at 1300 and a rise of 200 the line runs from (-1000, 1100) down to
  // (2060, 1300), so things roll to the right. A rise of 0 gives a level floor.
  const double y = UIController::instance().plateform == 1 ? 1200 : 1300;
  if (auto line = MObjectLine::make(s, cpv(-1000, y - rise), cpv(2060, y), 1)) s->objectsadd(line);
}

void showshape(int code) {
  post(AppNotifications::kTutorialToolsShowShape, code);
}

// The flag is true for Steps 3 and 4, whose scripts bring up the shape toolbar, and false for
// Steps 1 and 2, which do not show it.
void stepend(M& m, bool hideshapetoolbar) {
  post(AppNotifications::kTutorialToolsHideShapes);
  post(AppNotifications::kTutorialToolsHideCommand);
  if (hideshapetoolbar) post(AppNotifications::kTutorialToolsHideShapetoolbar);
  post(AppNotifications::kTutorialNextShow);
  m.notes().playendgroup();
}

// Clears the flag on entry, so a touch left over from an earlier substep is not carried into this
// one.
void latch(M& m) {
  m.setToolstouched(false);
}

// --- Step 1: drawing and basic gestures ---

void s1_1(M& m) {
  placingtool(kLine, false);
  m.notes().playstartgroup();
}
void s1_2(M& m) {
  latch(m);
  showshape(kCircle);
  post(AppNotifications::kTutorialToolsShowShapes);
}
void s1_4(M& m) {
  latch(m);
  post(AppNotifications::kTutorialToolsShowEraser);
}
void s1_5(M&) {
  post(AppNotifications::kTutorialToolsShowCommand);
}
void s1_6(M& m) {
  placingtool(kCircle, true);
  // Notes where the view stands as this substep begins, before the user moves it.
  if (MStage* s = stage()) m.initpos = s->physic_view_center;
}
void s1_9(M& m) {
  stepend(m, false);
}

// --- Step 2: shapes, kit sets, grid, mixer and effects ---

void s2_1(M& m) {
  // The selection goes before the objects do, so it does not refer to a removed one. The floor
  // line is added further down because removeall() would take it away too.
  dropselection();
  removeall();
  recentre(m);
  placingtool(kCircle, true);
  floorline(0);
  latch(m);
  showshape(1);
  post(AppNotifications::kTutorialToolsShowShapes);
  post(AppNotifications::kTutorialToolsShowCommand);
}
void s2_2(M& m) {
  latch(m);
  showshape(2);
}
void s2_3(M& m) {
  latch(m);
  showshape(3);
}
void s2_4(M& m) {
  // Counting starts afresh with this substep.
  m.setswipecount = 0;
  post(AppNotifications::kTutorialCommandKits);
}
void s2_5(M& m) {
  latch(m);
  dropselection();
  if (MStage* s = stage()) {
    // Balls only, from the last to the first: the floor line stays.
    const auto objects = s->objects();
    // The list is a copy, as auto drops any reference, so removing from the stage does not disturb
    // the iterators. Shape types 0 to 3 go; the floor line's type, 10, falls outside the range.
    for (auto it = objects.rbegin(); it != objects.rend(); ++it)
      if ((*it)->shape_type >= 0 && (*it)->shape_type <= 3) s->removeobject(*it);
    s->gridsethidden(false);
  }
}
void s2_6(M&) {
  post(AppNotifications::kTutorialCommandMixer);
}
void s2_7(M&) {
  post(AppNotifications::kTutorialCommandFx);
}
void s2_8(M& m) {
  stepend(m, false);
}

// --- Step 3: lines, joints, speed and the object toolbar ---

void s3_1(M& m) {
  latch(m);
  recentre(m);
  dropselection();
  removeall();
  // Undoes what the user may have set in Step 2's mixer and effects substeps, so this step starts
  // from the reset mix with effects 0 and 1 off.
  if (MStage* s = stage()) s->mixersettings_reset();
  EffectController::instance().setEffectOn(0, false);
  EffectController::instance().setEffectOn(1, false);
  placingtool(kCircle, true);
  // A floor, as in Steps 2 and 4: what rolls off the user's line stays in
  // view, so the balls of 3.6 can be clicked and the selected one of 3.7 to
  // 3.9 shows what the toolbar does to it.
  floorline(0);
  post(AppNotifications::kTutorialToolsShowShapes);
  post(AppNotifications::kTutorialToolsShowCommand);
  post(AppNotifications::kTutorialCommandSettings);
}
void s3_6(M& m) {
  clearselection();
  // Shown after a short delay, since clearselection() has just posted the notice that hides the
  // shape.
  m.performscriptafterdelay(0.15, &M::showshapetoolbar);
}
// The selected ball, fallen out of view (a ball made much bigger may), comes
// back over the middle of the floor, so the toolbar's next change shows on it.
void selectedintoview(M&) {
  MStage* s = stage();
  const auto o = s ? s->getselectionobject() : nullptr;
  // Nothing to do without a selection, or while the object can still be seen.
  if (!o || TutorialChecks::onscreen(*o)) return;
  // The target is half the width and 40% of the height in view coordinates, converted to the world
  // because the view may have been moved or zoomed.
  const cpVect middle = s->stageViewToWorld(cpv(MStage::kWorldWidth / 2, MStage::kWorldHeight * 0.4));
  // The object is moved as a drag would move it. Starting at its own centre leaves no grab offset,
  // and the drag must be ended or the object would stay held.
  o->mouse_start(o->imgcenter);
  o->mouse_update(middle);
  o->mouse_end();
}
void s3_10(M& m) {
  stepend(m, true);
}

// --- Step 4: sources, the step grid, impulse and black holes ---

void s4_1(M& m) {
  if (MStage* s = stage()) {
    s->setselectionobject(nullptr);
    s->objectselectionview.updatedisplay();
  }
  removeall();
  recentre(m);
  if (MStage* s = stage()) {
    s->eraser = false;
    s->physic_shape_type = kCircle;
    // Set to 2 here and raised to 6 when the black hole's substep begins.
    s->physic_transform_ratio = 2.0f;
  }
  post(StageNotifications::kStagetoolsShapesUpdate);
  post(AppNotifications::kTutorialToolsShowShapes);
  post(AppNotifications::kTutorialToolsShowCommand);
  showshape(kSource);
  // Tilted, unlike the level floors of Steps 2 and 3; it has to come after removeall().
  floorline(200);
  latch(m);
}
void s4_2(M& m) {
  clearselection();
  m.performscriptafterdelay(0.15, &M::selectsourceandshowshapetoolbar);
}
void s4_3(M& m) {
  clearselectionifselected();
  latch(m);
}
void s4_4(M& m) {
  clearselectionifselected();
  if (MStage* s = stage()) s->physic_transform_ratio = 6.0f;
  showshape(kBlackHole);
  latch(m);
}
void s4_5(M& m) {
  stepend(m, true);
  tarvo::UserDefaults& d = tarvo::UserDefaults::standard();
  // Stored only on reaching the end of the last step, so a tutorial left earlier does not set it
  // here.
  d.setBool(AppSettingsKeys::kLaunchTutorial, true);
  d.synchronize();
}

}  // namespace

// Built once, at the first call. A pair without a row, such as 0, 2, needs no preparation; run()
// still posts its update.
const std::vector<TutorialScript::Row>& TutorialScript::rows() {
  static const std::vector<Row> rows = {
      {0, 0, s1_1},
      {0, 1, s1_2},
      {0, 3, s1_4},
      {0, 4, s1_5},
      {0, 5, s1_6},
      {0, 8, s1_9},
      {1, 0, s2_1},
      {1, 1, s2_2},
      {1, 2, s2_3},
      {1, 3, s2_4},
      {1, 4, s2_5},
      {1, 5, s2_6},
      {1, 6, s2_7},
      {1, 7, s2_8},
      {2, 0, s3_1},
      {2, 5, s3_6},
      {2, 7, selectedintoview},
      {2, 8, selectedintoview},
      {2, 9, s3_10},
      {3, 0, s4_1},
      {3, 1, s4_2},
      {3, 2, s4_3},
      {3, 3, s4_4},
      {3, 4, s4_5},
  };
  return rows;
}

void TutorialScript::run(TutorialManager& m) {
  // Outside the valid steps, for example at -1, neither an entry nor the update notice is issued.
  if (m.currentstep() < 0 || m.currentstep() >= TutorialManager::kStepCount) return;
  for (const Row& r : rows())
    if (r.step == m.currentstep() && r.substep == m.currentsubstep()) {
      r.entry(m);
      break;
    }
  // Posted after the entry, so that the overlay's update finds the stage already prepared, and
  // also when no row matched.
  post(TutorialNotifications::kTutorialStepupdate);
}

void TutorialScript::showshapetoolbar() {
  post(AppNotifications::kTutorialToolsShowShapetoolbar);
}

// Works on the first source in the stage's list and stops there. With no source, the toolbar is
// shown and nothing is selected.
void TutorialScript::selectsourceandshowshapetoolbar() {
  post(AppNotifications::kTutorialToolsShowShapetoolbar);
  MStage* s = stage();
  if (!s) return;
  for (const auto& o : s->objects()) {
    if (o->shape_type != kSource) continue;
    post(StageNotifications::kStagetoolsShapeShow, tarvo::Value(tarvo::Value::ObjectRef(o)));
    auto* source = dynamic_cast<MObjectSource*>(o.get());
    // A missing session skips only the track selection; the frame is still updated. The track is
    // chosen before the pattern notice so that listeners find the new one current.
    if (auto session = SessionManager::instance().currentSession(); session && source)
      session->selectTrack(source->trackindex());
    post(EngineNotifications::kUpdateCurrentPattern);
    s->objectselectionview.updateframe();
    s->objectselectionview.updatedisplay();
    return;
  }
}
