/*
 * Draws the microphone popup and forwards its buttons to a MicrophoneRecorder, which holds all the
 * state. Input arrives as notifications and goes to the recorder; the recorder calls onChange, and
 * update() redraws the buttons and level bar from what it reports. The view decides nothing about
 * recording itself, so new states need handling in update().
 */
#include "importexport/microphone/ImportMicView.h"

#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Strings.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

// Takes ownership of the recorder, which must not be null because it is used without a check here
// and in the handlers. Sizes are in units of uiratio, read once.
ImportMicView::ImportMicView(std::unique_ptr<MicrophoneRecorder> recorder)
    : StageToolsPopup(POPUP_MICROPHONE, Rect{0, 0, 600 * UIController::instance().uiratio,
                                             100 * UIController::instance().uiratio}),
      recorder_(std::move(recorder)) {
  const double u = UIController::instance().uiratio;
  // Reaches 10 units past the popup on each side, and is added first so that it lies behind the
  // rest. Its image is set only while the popup is shown.
  shadowimgview_ = std::make_shared<ImageView>(Rect{-10 * u, -10 * u, 620 * u, 120 * u});
  addSubview(shadowimgview_);
  // The level bar's track, then the bar itself (330 points at 0 dB, not scaled).
  auto meters = std::make_shared<View>(Rect{0, 0, 600 * u, 50 * u});
  meters->setBackgroundColor(ControlsLook::nearblack);
  addSubview(meters);
  // Starts with no width; update() changes only the width, so the bar grows to the right from 135
  // units.
  metersimgview_ = std::make_shared<View>(Rect{135 * u, 20 * u, 0, 10 * u});
  metersimgview_->setBackgroundColor(ControlsLook::cream);
  meters->addSubview(metersimgview_);

  // The lower half holds the controls, with button positions relative to it: play at 0, record at
  // 50, cancel at 400 and save at 500.
  micview_ = std::make_shared<View>(Rect{0, 50 * u, 600 * u, 50 * u});
  micview_->setBackgroundColor(ControlsLook::slatedark);
  addSubview(micview_);
  const Color dark = ControlsLook::nearblack, darkhigh = ControlsLook::darkhigh;
  playbutton_ = std::make_shared<MButton>(Rect{0, 0, 50 * u, 50 * u}, N::kRoleImportmicrophonePlay, "",
                                          "play", dark, darkhigh);
  recbutton_ = std::make_shared<MButton>(Rect{50 * u, 0, 50 * u, 50 * u}, N::kRoleImportmicrophoneRec, "",
                                         "rec_off", dark, darkhigh);
  cancelbutton_ = std::make_shared<MButton>(Rect{400 * u, 0, 100 * u, 50 * u}, N::kRoleImportmicrophoneCancel,
                                            Strings::localized("Common - Cancel Capital"), "",
                                            ControlsLook::wine, ControlsLook::winehigh);
  savebutton_ = std::make_shared<MButton>(Rect{500 * u, 0, 100 * u, 50 * u}, N::kRoleImportmicrophoneSave,
                                          Strings::localized("Common - Submit Capital"), "",
                                          ControlsLook::slate, ControlsLook::slatedark);
  // Only the two buttons with text need a font; play and record show images.
  for (auto& b : {cancelbutton_, savebutton_}) b->updatefont(Font(ControlsLook::fontMedium, 24 * u));
  for (auto& b : {playbutton_, recbutton_, cancelbutton_, savebutton_}) micview_->addSubview(b);
  centreonpage();
  // Starts out invisible; display() opens the popup later.
  setAlpha(0);

  // The callbacks capture `this`, which works because the view owns the recorder. They are set
  // before the observers are registered, so the first command already has somewhere to report.
  recorder_->onChange = [this] { update(); };
  recorder_->onAlert = [](const std::string& message) { AppAlert::showError(message); };
  auto& nc = NotificationCenter::defaultCenter();
  // The tokens are stored in the view because the handlers use both it and the recorder.
  observers_.push_back(
      nc.addObserver(N::kPopupImportmicDisplay, [this](const Notification& n) { display(n.object); }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportmicrophonePlay,
                                      [this](const Notification&) { recorder_->preview(); }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportmicrophoneRec,
                                      [this](const Notification&) { recorder_->rec(); }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportmicrophoneCancel,
                                      [this](const Notification&) { recorder_->cancel(); }));
  observers_.push_back(nc.addObserver(N::kMbuttonTouchupImportmicrophoneSave,
                                      [this](const Notification&) { recorder_->save(); }));
}

ImportMicView::~ImportMicView() = default;

// The object goes to the recorder first, and its visible() answer then decides between opening and
// closing, so the popup follows the recorder and not the notification.
void ImportMicView::display(const Value& object) {
  recorder_->display(object);
  if (recorder_->visible()) {
    // Set again at each opening, since closed() drops the image.
    shadowimgview_->setImageNamed("uishadow_rectangle");
    open(false);
  } else {
    close();
  }
  // Runs after either outcome, so the buttons and the bar match the recorder's state even when it
  // did not call onChange.
  update();
}

// Lets go of the shadow image while the popup is not in use.
void ImportMicView::closed() {
  shadowimgview_->setImage(nullptr);
}

// Sets each control from the current state without relying on the previous one, so it can be
// called at any time and repeatedly.
void ImportMicView::update() {
  using S = MicrophoneRecorder::State;
  const S state = recorder_->state();
  const bool recording = state == S::Recording, previewing = state == S::Previewing;
  recbutton_->setSelected(recording);
  recbutton_->updateimgwithfilepath(recording ? "rec_on" : "rec_off");
  playbutton_->setSelected(previewing);
  playbutton_->updateimgwithfilepath(previewing ? "pause" : "play");
  // Play needs a finished take and stays enabled during a preview, where it shows the pause image.
  // While recording it is disabled.
  playbutton_->setDisabled(!(state == S::TakeReady || previewing));
  // Save is also enabled during recording, so save() can reach the recorder before the take has
  // been stopped. Record and cancel are not disabled here in any state.
  savebutton_->setDisabled(!(recording || state == S::TakeReady || previewing));
  Rect bar = metersimgview_->frame();
  // The recorder supplies the width in points, so it is not multiplied by uiratio as the other
  // measures are.
  bar.size.width = recorder_->meterWidth();
  metersimgview_->setFrame(bar);
}
