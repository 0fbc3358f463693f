/*
 * Turns button taps and notifications into calls on the current stage, the recorder, the file menu
 * and the popups. The constructor builds the controls and then subscribes; taps arrive as touch-up
 * notifications, and taps on a kit-set page through onPageTap. The stage is looked up in
 * UIController at each use and may be null; the undo, lock and play/pause looks are derived from
 * it rather than stored here. While a tutorial runs, show() dims and disables the controls and
 * givecontrol() hands them back one at a time. A recording ends through endrecording(), which may
 * offer an export, or through rec_cancel(), which does not.
 */
#include "stagetools/strips/StageToolsCommandView.h"

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/EngineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Font.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/song/MSongManager.h"
#include "stage/song/MUndoManager.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/services/StageToolsServices.h"
#include "stagetools/services/StageToolsTutorialServices.h"
#include "stagetools/strips/StripPlacement.h"

using namespace tarvo;
namespace look = ControlsLook;
namespace names = StageToolsNotifications;

namespace {

void post(const char* name, const Value& object = {}) {
  NotificationCenter::defaultCenter().post(name, object);
}

// Point size before scaling: buildbuttons multiplies it by uiratio, so German at a ratio of 2 gets
// 13 * 2 = 26. A language not named here gets 24.
double undofontsize(const std::string& language) {
  if (language == "fr" || language == "es") return 16;
  if (language == "it") return 18;
  if (language == "de") return 13;
  if (language == "ja" || language == "ko") return 14;
  return 24;
}

}  // namespace

StageToolsCommandView::StageToolsCommandView() {
  const UIController& ui = UIController::instance();
  const double u = ui.uiratio;
  const double stripwidth = ui.plateform == 1 ? kPhoneStripWidth : kTabletStripWidth;
  setAlpha(0);
  // Three 50-point buttons stand before the strip and three after it, then UNDO with 65. The
  // strip's width is not scaled by u: on a phone at u = 1 the bar is 300 + 136 + 65 = 501 wide.
  setFrame(Rect{0, 0, 300 * u + stripwidth + 65 * u, 50 * u});
  const double x = StripPlacement::centerx();
  setCenter({x, frame().size.height / 2});

  shadowimgview_ = std::make_shared<ImageView>(bounds());
  shadowimgview_->setImageNamed("command_bg");
  addSubview(shadowimgview_);

  kitsstrip_ = std::make_shared<StageToolsKitSetsStrip>(Rect{150 * u, 0, stripwidth, 50 * u});
  kitsstrip_->onPageTap = [this] { kitsshow(); };
  addSubview(kitsstrip_);
  kitsstrip_->setsupdate();

  buildbuttons(stripwidth);
  // The recorder and the file menu are given the built buttons, so buildbuttons must run first.
  // Observing comes last because the handlers dereference all of these members.
  recording_ = std::make_unique<StageToolsRecording>(*recbutton_);
  filemenu_ = std::make_unique<StageToolsFileMenu>(*filebutton_);
  observe();
}

// Members are destroyed in reverse order of declaration, so observers_, declared last, goes before
// the controls and helpers that its handlers use.
StageToolsCommandView::~StageToolsCommandView() = default;

// kw is the kit strip's width, by which everything right of the strip is shifted. With u = 1 and
// kw = 136, MIXER starts at 286, FX at 336, SETTINGS at 386 and UNDO at 436, ending at 501, the
// bar's full width. A changed button width must be carried into the frame computed in the
// constructor.
void StageToolsCommandView::buildbuttons(double kw) {
  const double u = UIController::instance().uiratio, h = 50 * u;
  auto make = [&](double x, double w, const char* role, const std::string& title, const char* image,
                  bool grey) {
    auto b = std::make_shared<MButton>(Rect{x, 0, w, h}, role, title, image,
                                       grey ? look::slatedark : look::nearblack, look::darkhigh);
    addSubview(b);
    return b;
  };
  playpausebutton_ = make(0, 50 * u, names::kRolePlaypause, "", "pause", false);
  playpausebutton_->addgap({1, 0});
  recbutton_ = make(50 * u, 50 * u, names::kRoleRec, "", "rec_off", false);
  filebutton_ = make(100 * u, 50 * u, names::kRoleFile, "", "lock_off", false);
  filebutton_->addgap({1, -1});
  mixerbutton_ = make(150 * u + kw, 50 * u, names::kRoleMixer, "", "mixer", true);
  mixerbutton_->addgap({0, -2});
  fxbutton_ = make(200 * u + kw, 50 * u, names::kRoleFx, "FX", "", true);
  settingsbutton_ = make(250 * u + kw, 50 * u, names::kRoleSettings, "", "settings", true);
  settingsbutton_->addgap({0, -2});
  undobutton_ = make(300 * u + kw, 65 * u, names::kRoleUndo, Strings::localized("Common - Undo"), "", true);
  undobutton_->addgap({0, 0});
  undobutton_->updatefont(Font(look::fontMedium, undofontsize(UIController::instance().language) * u));
}

void StageToolsCommandView::observe() {
  NotificationCenter& nc = NotificationCenter::defaultCenter();
  auto on = [&](const char* name, std::function<void()> fn) {
    // The handlers need no payload, so the wrapper drops the Notification. The token is stored in
    // observers_ because the lambdas capture this and must not outlive the view.
    observers_.push_back(nc.addObserver(name, [fn = std::move(fn)](const Notification&) { fn(); }));
  };
  on(names::kStagetoolsCommandSetsUpdate, [this] { kitsstrip_->setsupdate(); });
  on(names::kStagetoolsCommandSetsselect, [this] { kitsstrip_->setsselect(); });
  on(EngineNotifications::kStagetoolsPlaypauseUpdate, [this] { playpauseupdate(); });
  on(StageNotifications::kUndomanagerUndoUpdate, [this] { undoupdate(); });
  on(names::kMbuttonTouchupPlaypause, [this] { playpause(); });
  on(names::kMbuttonTouchupRec, [this] { rec(); });
  on(names::kMbuttonTouchupFile, [this] { file(); });
  on(names::kMbuttonTouchupSettings, [this] { settings(); });
  on(names::kMbuttonTouchupFx, [this] { fx(); });
  on(names::kMbuttonTouchupMixer, [this] { mixer(); });
  on(names::kMbuttonTouchupUndo, [this] { undo(); });
  // A recording that stopped by itself is kept: offered for export as after
  // REC. (When the disk fills up the recorder asks the user first; the take
  // goes on until the answer, so "OUT_OF_DISK_SPACE" asks nothing of the bar.)
  on(EngineNotifications::kLiveRecStopped, [this] { rec_stopped(); });
  on(AppNotifications::kStageToolsRecStop, [this] { rec_stop(); });
  on(AppNotifications::kStageToolsRecCancel, [this] { rec_cancel(); });
  // These four undo, for one control each, the dimming that show() applies while a tutorial is
  // active.
  on(AppNotifications::kTutorialCommandKits, [this] { givecontrol(*kitsstrip_); });
  on(AppNotifications::kTutorialCommandMixer, [this] { givecontrol(*mixerbutton_); });
  on(AppNotifications::kTutorialCommandFx, [this] { givecontrol(*fxbutton_); });
  on(AppNotifications::kTutorialCommandSettings, [this] { givecontrol(*settingsbutton_); });
}

std::vector<MButton*> StageToolsCommandView::buttons() const {
  return {playpausebutton_.get(), recbutton_.get(),      filebutton_.get(), mixerbutton_.get(),
          fxbutton_.get(),        settingsbutton_.get(), undobutton_.get()};
}

void StageToolsCommandView::show() {
  kitsstrip_->setsselect();
  undoupdate();
  const auto& stage = UIController::instance().stage;
  // Without a stage the FILE button gets the unlocked look.
  filemenu_->updatelook(stage && stage->locked);
  const bool tutorial = StageToolsServices::tutorial().active();
  // Both states are written out in full, so a show after the tutorial has ended restores what an
  // earlier one dimmed.
  for (MButton* b : buttons()) {
    b->setAlpha(tutorial ? 0.3 : 1);
    b->setDohighlight(!tutorial);
    b->setUserInteractionEnabled(!tutorial);
  }
  kitsstrip_->setUserInteractionEnabled(!tutorial);
  kitsstrip_->setAlpha(tutorial ? 0.3 : 1);
  // Must follow the loop, which has just dimmed and disabled UNDO along with the rest.
  if (tutorial) givecontrol(*undobutton_);
  StageToolsStrip::show();
}

void StageToolsCommandView::hide() {
  // A running take is ended before the strip hides, as its REC button goes out of reach with the
  // bar.
  rec_cancel();
  StageToolsStrip::hide();
}

void StageToolsCommandView::givecontrol(View& control) {
  control.setAlpha(1);
  control.setUserInteractionEnabled(true);
  // The kit strip is no MButton: for it the cast gives null, and only the opacity and the touches
  // come back.
  if (auto* b = dynamic_cast<MButton*>(&control)) b->setDohighlight(true);
}

// ---- play/pause --------------------------------------------------------------

void StageToolsCommandView::playpause() {
  if (!AppServices::toolsactionenabled(StageToolsActions::kPlayPause)) return;
  const auto stage = UIController::instance().stage;
  if (!stage) return;
  if (stage->paused)
    stage->play();
  else
    stage->pause();
  // Refreshes the picture at once; kStagetoolsPlaypauseUpdate leads to the same function when the
  // state changes elsewhere.
  playpauseupdate();
}

void StageToolsCommandView::playpauseupdate() {
  const auto& stage = UIController::instance().stage;
  if (!stage) return;
  // The picture names what a tap would do, not the present state: a paused stage shows "play".
  playpausebutton_->updateimgwithfilepath(stage->paused ? "play" : "pause");
}

// ---- REC ---------------------------------------------------------------------

void StageToolsCommandView::rec() {
  if (!AppServices::toolsactionenabled(StageToolsActions::kRec)) return;
  if (recording_->recording())
    endrecording();
  else
    recording_->start();
}

void StageToolsCommandView::endrecording() {
  // The export popup opens only when end() returns true; otherwise the recording ends without it.
  if (recording_->end()) post(AppNotifications::kStagetoolsexportShow);
}

// The stage is left to the export popup, which pauses it while it shows and
// plays it again on closing when it was playing: paused here beforehand, it
// would stay paused after the popup while its button and the sequencer played on.
void StageToolsCommandView::rec_stop() {
  // REC may already have ended the take when this notification arrives; the check keeps the export
  // popup from being asked for again.
  if (!recording_->recording()) return;
  endrecording();
}

void StageToolsCommandView::rec_stopped() {
  if (!recording_->recording()) return;
  endrecording();
}

// Leaving the stage page ends a running recording without the export popup:
// the take is kept in Documents, as a quit keeps it, and the user is told where.
void StageToolsCommandView::rec_cancel() {
  // hide() calls this whether or not a take is running, so the notice to the user hangs on the
  // result of interrupt().
  if (recording_->interrupt()) post(AppNotifications::kStageToolsRecInterrupted);
}

// ---- FILE --------------------------------------------------------------------

void StageToolsCommandView::file() {
  if (!AppServices::toolsactionenabled(StageToolsActions::kFile)) return;
  filemenu_->open();
}

// ---- popups ------------------------------------------------------------------

void StageToolsCommandView::togglepopup(int popup, const char* hidename, const char* showname,
                                        const Value& showobject) {
  // Closing takes two posts, the dimming layer first and then the popup itself. If a different
  // popup is showing, only the show notification is posted. showobject travels with the opening
  // and is not sent on a close.
  if (UIController::instance().currentpopup == popup) {
    post(AppNotifications::kPopupBgHide);
    post(hidename);
  } else {
    post(showname, showobject);
  }
}

void StageToolsCommandView::kitsshow() {
  if (!AppServices::toolsactionenabled(StageToolsActions::kKitSetTap)) return;
  togglepopup(POPUP_KITSETS, AppNotifications::kStagetoolsetsHide, AppNotifications::kStagetoolsetsShow,
              Value(false));
}

void StageToolsCommandView::settings() {
  if (!AppServices::toolsactionenabled(StageToolsActions::kSettings)) return;
  togglepopup(POPUP_SETTINGS, AppNotifications::kStagetoolssettingsHide,
              AppNotifications::kStagetoolssettingsShow);
}

void StageToolsCommandView::mixer() {
  // No gate is asked here, unlike in settings() and kitsshow(): during a tutorial the button stays
  // disabled by show() until kTutorialCommandMixer gives it back.
  togglepopup(POPUP_MIXER, AppNotifications::kStagetoolsmixerHide, AppNotifications::kStagetoolsmixerShow);
}

void StageToolsCommandView::fx() {
  // Only an opening is reported, not the tap that closes the popup. The test must come before
  // togglepopup, whose notifications may change currentpopup.
  if (UIController::instance().currentpopup != POPUP_FX)
    AppServices::checktoolsaction(StageToolsActions::kFxOpened);
  togglepopup(POPUP_FX, AppNotifications::kStagetoolsfxHide, AppNotifications::kStagetoolsfxShow);
}

// ---- UNDO --------------------------------------------------------------------

void StageToolsCommandView::undo() {
  const auto stage = UIController::instance().stage;
  // With nothing to undo the tap ends here, so the tutorial hears of no undo and the song is not
  // marked for saving.
  if (!stage || !stage->undomanager().candoundo()) return;
  stage->undomanager().doundo();
  AppServices::checktoolsaction(StageToolsActions::kUndoDone);
  MSongManager::instance().saveneeded();
}

void StageToolsCommandView::undoupdate() {
  const auto& stage = UIController::instance().stage;
  // Also disabled when there is no stage. undo() does not call this itself; the button follows
  // through kUndomanagerUndoUpdate and show().
  undobutton_->setDisabled(!stage || !stage->undomanager().candoundo());
}
