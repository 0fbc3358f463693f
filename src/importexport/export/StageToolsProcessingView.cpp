// The processing popup: see StageToolsProcessingView.h.
#include "importexport/export/StageToolsProcessingView.h"

#include "app/controls/ControlsLook.h"
#include "app/shell/AppAlert.h"
#include "app/shell/UIController.h"
#include "importexport/ImportExportNotifications.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Strings.h"
#include "stage/world/MStage.h"

using namespace tarvo;
namespace N = ImportExportNotifications;

namespace {
// 400 points of bar and 100 of CANCEL; for the mail the bar takes the whole 500.
constexpr double kWidth = 500;
constexpr double kProcessingHeight = 50;

double processingRatio() {
  return UIController::instance().uiratio;
}

// Kept outside the popup, so the upload's side can set it before a popup exists. cancel() checks
// that it is not empty.
std::function<void()>& uploadCancel() {
  static std::function<void()> cancel;
  return cancel;
}

void postProcessing(const char* name) {
  NotificationCenter::defaultCenter().post(name);
}
}  // namespace

void StageToolsProcessingView::setUploadCancel(std::function<void()> cancel) {
  uploadCancel() = std::move(cancel);
}

std::string StageToolsProcessingView::sourcePath() {
  return AppPaths::temporaryFile("session.wav");
}

// The name is the same for every conversion, so a file found there does not prove that the present
// one has finished; aacprocessing_ tells that.
std::string StageToolsProcessingView::destinationPath() {
  return AppPaths::temporaryFile("session.m4a");
}

// Lays out the bar and CANCEL, then ties each notification to a method. The show and role
// notifications carry the role as their object, the progress one a fraction.
StageToolsProcessingView::StageToolsProcessingView()
    : StageToolsPopup(POPUP_PROCESSING,
                      Rect{0, 0, kWidth * processingRatio(), kProcessingHeight * processingRatio()}) {
  const double r = processingRatio();
  const double W = kWidth * r;
  shadowimgview_ =
      std::make_shared<ImageView>(Rect{-10 * r, -10 * r, W + 20 * r, (kProcessingHeight + 20) * r});
  addSubview(shadowimgview_);
  processingview_ = std::make_shared<View>(bounds());
  addSubview(processingview_);
  progresssliderbar_ = std::make_shared<SliderBar>(Rect{0, 0, W - 100 * r, 50 * r});
  progresssliderbar_->updateWithRole(SliderBar::Progress);
  // A slider bar used as a display: touches must not move it.
  progresssliderbar_->setUserInteractionEnabled(false);
  processingview_->addSubview(progresssliderbar_);
  cancelbutton_ = std::make_shared<MButton>(Rect{W - 100 * r, 0, 100 * r, 50 * r}, N::kRoleProcessingCancel,
                                            Strings::localized("Common - Cancel Capital"), "",
                                            ControlsLook::wine, ControlsLook::winehigh);
  if (UIController::instance().language == "fr")
    cancelbutton_->updatefont(Font(ControlsLook::fontMedium, 24 * r));
  processingview_->addSubview(cancelbutton_);

  NotificationCenter& nc = NotificationCenter::defaultCenter();
  observers_.push_back(nc.addObserver(N::kStagetoolsprocessingShow, [this](const Notification& n) {
    show(static_cast<int>(n.object.asInt()));
  }));
  observers_.push_back(nc.addObserver(N::kStagetoolsprocessingHide, [this](const Notification&) { hide(); }));
  observers_.push_back(nc.addObserver(N::kStagetoolsprocessingProgress, [this](const Notification& n) {
    progress(static_cast<float>(n.object.asReal()));
  }));
  observers_.push_back(nc.addObserver(N::kStagetoolsprocessingRoleupdate, [this](const Notification& n) {
    roleupdate(static_cast<int>(n.object.asInt()));
  }));
  observers_.push_back(
      nc.addObserver(N::kMbuttonTouchupProcessingCancel, [this](const Notification&) { cancel(); }));
}

// The converter's callbacks hold a bare `this`, so it is cancelled before the view goes.
StageToolsProcessingView::~StageToolsProcessingView() {
  if (aacconverter_) aacconverter_->cancel();
}

void StageToolsProcessingView::show(int role) {
  if (isopen()) return;
  UIController& ui = UIController::instance();
  ui.popuphideifneeded();
  // Nothing here plays the stage again: closed() only posts the outcome.
  if (const auto& stage = ui.stage) stage->pause();
  shadowimgview_->setImageNamed("uishadow_rectangle");
  role_ = role;
  // The mail's hand-over cannot be taken back and has no measure: its wait
  // spans the popup, without CANCEL or a percentage.
  const bool mail = role == kMailRole;
  const double r = processingRatio(), barwidth = kWidth * r - (mail ? 0 : 100 * r);
  // The width changes just when the mail's role follows another or the reverse, 500 against 400
  // points at a ratio of 1. The bar is then set up again for its new size.
  if (progresssliderbar_->frame().size.width != barwidth) {
    progresssliderbar_->setFrame({0, 0, barwidth, 50 * r});
    progresssliderbar_->updateWithRole(SliderBar::Progress);
  }
  cancelbutton_->setHidden(mail);
  if (role == 0 || role == 1 || role == 3)
    progresssliderbar_->updatetitle(Strings::localized("Export - Encoding"));
  else if (role == 4)
    progresssliderbar_->updatetitle(Strings::localized("Export - Uploading"));
  else if (mail)
    progresssliderbar_->updatetitle(Strings::localized("Export - Mail preparing"));
  // Animation is off for the reset, so the bar does not run backwards from where the last showing
  // left it.
  progresssliderbar_->setAnimate(false);
  progresssliderbar_->updaterender(0);
  progresssliderbar_->setAnimate(true);
  if (mail)
    for (Label* value : {progresssliderbar_->valueofflabel(), progresssliderbar_->valueonlabel()})
      value->setText("");
  // Set now, though the conversion starts 0.3 s later: a popup closed in between then reports
  // "resume" and not a finished file.
  if (role == 0 || role == 3) aacprocessing_ = true;
  openinplace(0.3);
  ui.popupfullscreencheck();
  const uint64_t showing = ++showing_;
  RunLoop::main().performAfterDelay(0.3, [this, showing] {
    if (showing != showing_ || !isopen()) return;  // closed meanwhile: nothing starts
    // Reads role_ and not the argument, so a role changed during the fade counts.
    if (role_ == 0 || role_ == 3) startconversion();
  });
  if (role == kMailRole)
    RunLoop::main().performAfterDelay(kMailWait, [weak = weak_from_this(), showing] {
      auto self = std::static_pointer_cast<StageToolsProcessingView>(weak.lock());
      if (self && showing == self->showing_ && self->isopen() && self->role_ == kMailRole) self->hide();
    });
}

void StageToolsProcessingView::startconversion() {
  // Both conversions would write to the same destination, so the older one is stopped first.
  if (aacconverter_) aacconverter_->cancel();
  AacFileConverter::Delegate delegate;
  delegate.progress = [this](double f) { fillbar(f); };
  delegate.completed = [this] { conversioncompleted(); };
  delegate.failed = [this](const std::string&) { conversionfailed(); };
  aacconverter_ = std::make_unique<AacFileConverter>(delegate, sourcePath(), destinationPath());
  aacconverter_->start();
  aacprocessing_ = true;
}

// Turns a fraction into a length of the bar: 0.25 of 400 points fills 100. The value is not
// clamped, so callers pass 0 to 1.
void StageToolsProcessingView::fillbar(double fraction) {
  progresssliderbar_->updaterender(fraction * progresssliderbar_->bounds().size.width);
}

void StageToolsProcessingView::progress(float fraction) {
  fillbar(fraction);
}

// Changes the role without reopening: when 3 becomes 4, cancel() stops the upload instead of the
// conversion.
void StageToolsProcessingView::roleupdate(int role) {
  role_ = role;
  if (role == 4 || role == 2) progresssliderbar_->updatetitle(Strings::localized("Export - Uploading"));
}

// The flag is cleared at once, while the full bar stays in view for 0.2 s. Role 3 then announces
// its file and stays open for the upload; role 0 closes, and closed() announces it.
void StageToolsProcessingView::conversioncompleted() {
  aacprocessing_ = false;
  fillbar(1);
  const uint64_t showing = showing_;
  RunLoop::main().performAfterDelay(0.2, [this, showing] {
    if (showing != showing_) return;
    if (role_ == 3)
      postProcessing(N::kStagetoolsexportAacdropboxdone);
    else if (role_ == 0)
      hide();
  });
}

// aacprocessing_ stays true, so closed() posts "resume" and the file is not taken for a finished
// one.
void StageToolsProcessingView::conversionfailed() {
  AppAlert::show("Error", Strings::localized("Export - Aac error"));
  hide();
}

// Stops the work that belongs to the present role, then closes. A conversion cancelled midway
// leaves aacprocessing_ set, which closed() reads as not done.
void StageToolsProcessingView::cancel() {
  switch (role_) {
    case 0:
    case 3:
      if (aacconverter_) aacconverter_->cancel();
      break;
    case 1:
    case 2: postProcessing(N::kFacebookExportCancel); break;
    case 4:
      if (uploadCancel()) uploadCancel()();
      break;
    default: break;
  }
  hide();
}

void StageToolsProcessingView::hide() {
  close(0.2);
}

void StageToolsProcessingView::closed() {
  shadowimgview_->setImage(nullptr);
  // "Done" needs both role 0 and a completed conversion. Every other ending, such as a cancel, a
  // failure, an upload or the mail's wait, posts "resume".
  postProcessing(role_ == 0 && !aacprocessing_ ? N::kStagetoolsexportAacdone : N::kStagetoolsexportResume);
}
