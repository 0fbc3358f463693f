// The check table. Rules are small functions over the manager: "note" plays
// the feedback note, "advance" moves to the next substep and runs its script,
// "latch" marks the awaited tool as used once.
#include "tutorial/manager/TutorialChecks.h"

#include <cmath>

#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/objects/MObjectSource.h"
#include "stage/touch/MTouches.h"
#include "stage/world/MStage.h"
#include "tutorial/TutorialNotifications.h"
#include "tutorial/manager/TutorialManager.h"

namespace {

using F = TutorialChecks::Family;
using M = TutorialManager;

constexpr int kLine = 10, kCircle = 0, kSource = 20;

void noteAdvance(M& m) {
  m.note();
  m.advance();
}
void latch(M& m) {
  m.latch();
}
void noteIfTouched(M& m) {
  if (m.toolstouched()) m.note();
}
void noteAdvanceIfTouched(M& m) {
  if (m.toolstouched()) noteAdvance(m);
}

MObject* selected() {
  MStage* s = M::stage();
  return s ? s->getselectionobject().get() : nullptr;
}
void noteAdvanceIfSelected(M& m) {
  if (selected()) noteAdvance(m);
}

tarvo::Point touchpos() {
  MStage* s = M::stage();
  return s && s->touchhandler() ? s->touchhandler()->gettouchpos() : tarvo::Point(0, 0);
}

// Step 1.2: exactly three circles.
void threeCircles(M& m) {
  m.note();
  if (TutorialChecks::countshape(kCircle) == 3) m.advance();
}
void keepTouchPos(M& m) {
  const tarvo::Point p = touchpos();
  m.initpos = cpv(p.x, p.y);
  m.note();
}
// Step 1.3: released more than 50 points to the side of the touch.
void draggedSideways(M& m) {
  if (std::fabs(touchpos().x - m.initpos.x) > 50) noteAdvance(m);
}
// Step 1.4: no ball left on the screen.
void screenCleared(M& m) {
  if (TutorialChecks::countvisible() == 0)
    m.advance();
  else
    m.note();
}
// Step 1.6: the camera moved more than 50 points on an axis.
void panned(M& m) {
  MStage* s = M::stage();
  if (!s) return;
  const float dx = static_cast<float>(s->physic_view_center.x) - static_cast<float>(m.initpos.x);
  const float dy = static_cast<float>(s->physic_view_center.y) - static_cast<float>(m.initpos.y);
  if (std::fabs(dx) > 50.0f || std::fabs(dy) > 50.0f) m.advance();
}
template <int Shape>
void oneStands(M& m) {
  if (TutorialChecks::countshape(Shape) >= 1) noteAdvance(m);
}
// Step 2.5: circles after the circle tool; three advance.
void circlesAfterTool(M& m) {
  if (!m.toolstouched()) return;
  const int n = TutorialChecks::countshape(kCircle);
  if (n >= 1) m.note();
  if (n >= 3) m.advance();
}
void sourceAfterTool(M& m) {
  if (m.toolstouched() && TutorialChecks::countshape(kSource) >= 1) noteAdvance(m);
}
// Step 3.6: a ball is selected and its toolbar opens, whichever ball it is
// and whether the click found one or dropped a new one and held it.
void ballSelected(M& m) {
  MObject* o = selected();
  if (o && o->isball()) noteAdvance(m);
}
// Step 2.4: the first kit-set change moves on, as the text asks for one: an
// arrow or a swipe of the strip, or on the phone the chooser closing (which
// counts as the whole exercise there).
void kitsetChanged(M& m) {
  m.setswipecount = UIController::instance().plateform == 1 ? 2 : m.setswipecount + 1;
  m.advance();
}
void mixerClosed(M& m) {
  m.gotosubstep(6);
}
void effectsClosed(M& m) {
  m.gotosubstep(7);
}
// Step 2.7: the effects button sets the two effects the step plays with.
void effectsOn(M&) {
  EffectController& fx = EffectController::instance();
  fx.setEffectWithFilter(0, 9);
  fx.setEffectWithFilter(1, 3);
  fx.setEffectOn(0, true);
  fx.setEffectOn(1, true);
}
// Step 3.7: a size outside 2..4.
void resized(M& m) {
  MObject* o = selected();
  if (o && (o->transform_ratio < 2.0f || o->transform_ratio > 4.0f)) noteAdvance(m);
}
void paletteScrolled(M& m) {
  if (!m.toolstouched()) m.note();
}
// Step 4.2: the first 16 steps of the selected source's track are set.
void gridFilled(M& m) {
  tarvo::NotificationCenter::defaultCenter().post(TutorialNotifications::kTutorialAnim31Updatepos);
  auto* source = dynamic_cast<MObjectSource*>(selected());
  if (!source || source->shape_type != kSource) return;
  int sum = 0;
  for (int s = 0; s < 16; ++s) sum += Sequencer::instance().getStepEvent(s, source->trackindex()) ? 1 : 0;
  if (sum == 16) noteAdvance(m);
}
void blackholeChosen(M& m) {
  if (m.toolstouched()) return;
  m.note();
  tarvo::NotificationCenter::defaultCenter().post(TutorialNotifications::kTutorialStepupdate);
  m.setToolstouched(true);
  m.blackholeremovecount = 0;
}
// Step 4.4: the tenth swallow after the black-hole tool.
void swallowed(M& m) {
  if (!m.toolstouched()) return;
  if (m.blackholeremovecount++ >= 9) m.advance();
}

}  // namespace

const std::vector<TutorialChecks::Row>& TutorialChecks::rows() {
  static const std::vector<Row> rows = {
      // Touch outcomes.
      {F::Touches, 0, 0, 0, noteAdvance},
      {F::Touches, 0, 1, 1, threeCircles},
      {F::Touches, 0, 2, 2, keepTouchPos},
      {F::Touches, 0, 2, 3, draggedSideways},
      {F::Touches, 0, 3, 4, screenCleared},
      {F::Touches, 0, 5, 5, panned},
      {F::Touches, 0, 6, 6, noteAdvance},
      {F::Touches, 0, 7, 7, noteAdvance},
      {F::Touches, 1, 0, 1, oneStands<1>},
      {F::Touches, 1, 1, 1, oneStands<2>},
      {F::Touches, 1, 2, 1, oneStands<3>},
      {F::Touches, 1, 4, 1, circlesAfterTool},
      {F::Touches, 2, 0, 0, noteAdvanceIfTouched},
      {F::Touches, 2, 1, 1, noteIfTouched},
      {F::Touches, 2, 2, 1, noteIfTouched},
      {F::Touches, 2, 1, 9, noteAdvanceIfTouched},
      {F::Touches, 2, 2, 9, noteAdvanceIfTouched},
      {F::Touches, 2, 3, 12, noteAdvance},
      {F::Touches, 2, 4, 11, noteAdvance},
      {F::Touches, 2, 5, 1, ballSelected},
      {F::Touches, 2, 5, 2, ballSelected},
      {F::Touches, 3, 0, 1, sourceAfterTool},
      {F::Touches, 3, 2, 2, latch},
      {F::Touches, 3, 2, 10, noteAdvance},
      // Tool actions.
      {F::Tools, 0, 1, 0, latch},
      {F::Tools, 0, 3, 50, latch},
      {F::Tools, 0, 4, 67, noteAdvance},
      {F::Tools, 1, 0, 1, latch},
      {F::Tools, 1, 1, 2, latch},
      {F::Tools, 1, 2, 3, latch},
      {F::Tools, 1, 3, 68, kitsetChanged},
      {F::Tools, 1, 4, 0, latch},
      {F::Tools, 1, 5, 90, mixerClosed},
      {F::Tools, 1, 6, 65, effectsOn},
      {F::Tools, 1, 6, 91, effectsClosed},
      {F::Tools, 2, 0, 10, latch},
      {F::Tools, 2, 1, 0, latch},
      {F::Tools, 2, 2, 2, latch},
      {F::Tools, 2, 6, 80, resized},
      {F::Tools, 2, 7, 81, noteAdvanceIfSelected},
      {F::Tools, 2, 8, 82, noteAdvanceIfSelected},
      {F::Tools, 3, 0, 100, paletteScrolled},
      {F::Tools, 3, 0, 20, latch},
      {F::Tools, 3, 1, 83, gridFilled},
      {F::Tools, 3, 3, 22, blackholeChosen},
      {F::Tools, 3, 3, 84, swallowed},
  };
  return rows;
}

void TutorialChecks::check(TutorialManager& m, Family family, int code) {
  for (const Row& r : rows())
    if (r.family == family && r.step == m.currentstep() && r.substep == m.currentsubstep() &&
        r.code == code) {
      r.rule(m);
      return;
    }
}

int TutorialChecks::countshape(int shapecode) {
  MStage* s = M::stage();
  if (!s) return 0;
  int n = 0;
  for (const auto& o : s->objects())
    if (o->shape_type == shapecode) ++n;
  return n;
}

int TutorialChecks::countvisible() {
  MStage* s = M::stage();
  if (!s) return 0;
  int n = 0;
  for (const auto& o : s->objects())
    if (o->shape_type != kLine && onscreen(*o)) ++n;
  return n;
}

tarvo::Point TutorialChecks::shownat(const MObject& o) {
  // The picture's centre, through the camera into the stage view, then into the root view.
  const MStage* s = o.stage();
  const cpVect v = s ? s->worldToStageView(o.imgcenter) : o.imgcenter;
  const tarvo::Point p(v.x, v.y);
  const ViewController* c = UIController::instance().controller;
  return c && c->stageview() ? c->stageview()->convertPointTo(p, nullptr) : p;
}

bool TutorialChecks::onscreen(const MObject& o) {
  const ViewController* c = UIController::instance().controller;
  const tarvo::Rect frame =
      c ? c->view().frame() : tarvo::Rect{0, 0, MStage::kWorldWidth, MStage::kWorldHeight};
  return frame.contains(shownat(o));
}
