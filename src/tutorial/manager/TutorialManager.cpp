/*
 * Keeps the tutorial's position as a step and substep and moves it on. While active, a report goes
 * to the check table, whose rule may call back into advance, gotosubstep or latch; moving on ends
 * in stepupdate, which runs the script of the new position. The script steps share one timer and
 * one camera slide, which stop and reset both clear.
 */
#include "tutorial/manager/TutorialManager.h"

#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceSlot.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCameraSlide.h"
#include "tutorial/TutorialNotifications.h"
#include "tutorial/manager/TutorialChecks.h"
#include "tutorial/manager/TutorialGates.h"
#include "tutorial/script/TutorialScript.h"

namespace {

void post(const char* name) {
  tarvo::NotificationCenter::defaultCenter().post(name);
}

}  // namespace

TutorialManager& TutorialManager::instance() {
  return tarvo::ServiceSlot<TutorialManager>::get([] { return std::make_unique<TutorialManager>(); });
}

void TutorialManager::resetForTests() {
  instance().reset();
}

TutorialManager::TutorialManager() = default;
TutorialManager::~TutorialManager() {
  canceldelayedscript();
}

void TutorialManager::reset() {
  canceldelayedscript();
  slide_.reset();
  slidestage_ = nullptr;
  active_ = false;
  currentstep_ = currentsubstep_ = frompage_ = 0;
  toolstouched_ = false;
  fromsongfilename_.clear();
  notes_.reset();
  initpos = cpvzero;
  setswipecount = blackholeremovecount = 0;
}

MStage* TutorialManager::stage() {
  return UIController::instance().currentstage();
}

// --- life cycle ---

void TutorialManager::start(int frompage, const std::string& fromsongfilename) {
  notes_.resetvolume();
  frompage_ = frompage;
  fromsongfilename_ = fromsongfilename;
  currentstep_ = 0;
  currentsubstep_ = 0;
  // Posted once the position is 0, 0, so an observer run within the post does not read the -1 that
  // stop leaves.
  post(TutorialNotifications::kTutorialShow);
  stepupdate();
}

void TutorialManager::stop() {
  canceldelayedscript();
  slide_.reset();
  slidestage_ = nullptr;
  // Step -1 lies outside the gates' 0..2, so they refuse nothing even while active_ is still true
  // during the two posts.
  currentstep_ = -1;
  currentsubstep_ = -1;
  post(TutorialNotifications::kTutorialStepupdate);
  post(TutorialNotifications::kTutorialHide);
  active_ = false;
}

void TutorialManager::stepupdate() {
  // Cancelled first, so a step delayed by the previous substep cannot fire in this one; the script
  // may then set its own delay.
  canceldelayedscript();
  TutorialScript::run(*this);
}

void TutorialManager::stepnext() {
  ++currentstep_;
  currentsubstep_ = 0;
  notes_.resetrotation();
  stepupdate();
}

void TutorialManager::advance() {
  gotosubstep(currentsubstep_ + 1);
}

void TutorialManager::gotosubstep(int substep) {
  currentsubstep_ = substep;
  stepupdate();
}

// Rules such as sourceAfterTool wait for this flag. Repeats return early, so using the tool twice
// gives one note and one post.
void TutorialManager::latch() {
  if (toolstouched_) return;
  note();
  post(TutorialNotifications::kTutorialStepupdate);
  toolstouched_ = true;
}

// --- gates and reports ---

bool TutorialManager::touchesactionenabled(int gesture) const {
  return !active_ || TutorialGates::touchesactionenabled(currentstep_, currentsubstep_, gesture);
}

bool TutorialManager::toolsactionenabled(int action) const {
  return !active_ || TutorialGates::toolsactionenabled(currentstep_, currentsubstep_, action);
}

void TutorialManager::checktouchesaction(int action) {
  if (active_) TutorialChecks::check(*this, TutorialChecks::Family::Touches, action);
}

void TutorialManager::checktoolsaction(int action) {
  if (active_) TutorialChecks::check(*this, TutorialChecks::Family::Tools, action);
}

void TutorialManager::shapes_boundsremove() {
  // The stage reports after the physics step, once the leaving objects are gone.
  if (active_ && currentstep_ == 0 && currentsubstep_ == 3) boundsremovecheck();
}

// Needs a stage with no objects at all, while the touch rule screenCleared for the same substep
// ignores lines and objects off the screen. After advance the substep is 4, so a repeated report
// does nothing.
void TutorialManager::boundsremovecheck() {
  MStage* s = stage();
  if (active_ && currentstep_ == 0 && currentsubstep_ == 3 && s && s->objects().empty()) advance();
}

// --- delayed script steps ---

void TutorialManager::performscriptafterdelay(double seconds, void (TutorialManager::*step)()) {
  canceldelayedscript();
  scripttimer_ = tarvo::RunLoop::main().performAfterDelay(seconds, [this, step] {
    // Cleared before the step runs: a step that schedules another delay stores a new id here,
    // which clearing afterwards would lose.
    scripttimer_ = 0;
    (this->*step)();
  });
}

void TutorialManager::canceldelayedscript() {
  if (scripttimer_) tarvo::RunLoop::main().cancelTimer(scripttimer_);
  scripttimer_ = 0;
}

void TutorialManager::showshapetoolbar() {
  TutorialScript::showshapetoolbar();
}

void TutorialManager::selectsourceandshowshapetoolbar() {
  TutorialScript::selectsourceandshowshapetoolbar();
}

// Zoom and anchor change at once; only the centre slides, from where the camera is now. The slide
// is tied to one stage, so another stage gets a new one.
void TutorialManager::recentre(MStage& s) {
  s.zoom_ratio = 0.25f;
  s.physic_view_anchorpoint = cpv(0.5, 0.5);
  const cpVect target = UIController::instance().isiPhoneX() ? cpv(847, 384) : cpv(512, 384);
  if (slidestage_ != &s) {
    slide_ = std::make_unique<StageCameraSlide>(&s);
    slidestage_ = &s;
  }
  slide_->start(s.physic_view_center, target, 0.2);
  s.zoomupdate();
}
