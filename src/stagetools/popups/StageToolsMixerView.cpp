/*
 * Assembles the mixer from five equal columns, four tracks and the volume bar, inside a margin
 * that leaves room for the shadow. Show and hide notifications drive the open and close steps of
 * the base class, which calls back refresh before the fade in and closed after the fade out. The
 * shadow picture is held just between those two calls.
 */
#include "stagetools/popups/StageToolsMixerView.h"

#include <cmath>

#include "app/AppNotifications.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "stagetools/StageToolsActions.h"

using namespace tarvo;

namespace {
// Room around the content for the shadow picture.
double mixershadowmargin() {
  return 10 * UIController::instance().uiratio;
}
Rect mixerpopupframe() {
  const double m = mixershadowmargin();
  // At a ratio of 1 with the 432 track height this gives 5 * 100 + 20 = 520 by 432 + 20 = 452.
  return {0, 0, 5 * StageToolsMixerView::columnwidth() + 2 * m, StageToolsMixerView::trackheight() + 2 * m};
}
}  // namespace

double StageToolsMixerView::columnwidth() {
  return 100 * UIController::instance().uiratio;
}

double StageToolsMixerView::trackheight() {
  // These heights are already final points for the platform, so they are not multiplied by uiratio
  // as the column width is.
  return UIController::instance().plateform == 1 ? 314 : 432;
}

StageToolsMixerView::StageToolsMixerView() : StageToolsPopup(POPUP_MIXER, mixerpopupframe()) {
  const double m = mixershadowmargin(), w = columnwidth(), H = trackheight();

  shadowimgview_ = std::make_shared<ImageView>(bounds());
  shadowimgview_->setUserInteractionEnabled(false);
  // Added before the content, so the shadow is drawn beneath it.
  addSubview(shadowimgview_);

  contentview_ = std::make_shared<View>(Rect{m, m, 5 * w, H});
  contentview_->setClipsToBounds(true);
  addSubview(contentview_);

  for (int family = 0; family < 4; ++family) {
    tracks_[family] = std::make_shared<StageToolsMixerTrackView>(Rect{family * w, 0, w, H}, family);
    contentview_->addSubview(tracks_[family]);
  }
  // The bar takes the fifth column, right after the tracks at 0 to 3 * w.
  volumesliderbar_ = std::make_shared<VolumeSliderBar>(Rect{4 * w, 0, w, H});
  volumesliderbar_->doinit();
  volumesliderbar_->setTransform(AffineTransform::rotation(M_PI));
  contentview_->addSubview(volumesliderbar_);
  volumesliderbar_->update();
  // The lines sit on the left edges of tracks 1 to 3, at 100, 200 and 300 for a ratio of 1. They
  // are added after the tracks to be drawn over them, and take no touches so that the knobs
  // beneath still get them.
  for (int i = 1; i <= 3; ++i) {
    auto separator = std::make_shared<View>(Rect{i * w, 0, 1, H});
    separator->setBackgroundColor(Color{0, 0, 0, 0.4});
    separator->setUserInteractionEnabled(false);
    contentview_->addSubview(separator);
  }

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(AppNotifications::kStagetoolsmixerShow, [this](const Notification&) { show(); }));
  observers_.push_back(
      nc.addObserver(AppNotifications::kStagetoolsmixerHide, [this](const Notification&) { hide(); }));
}

StageToolsMixerView::~StageToolsMixerView() = default;

void StageToolsMixerView::refresh() {
  // The settings may have changed while the popup was closed, so the knobs, mute looks and volume
  // are read again at each opening.
  for (auto& t : tracks_) t->show();
  volumesliderbar_->update();
  shadowimgview_->setImage(Image::named("uishadow_square"));
}

void StageToolsMixerView::closed() {
  // Not reached when the popup is reopened during the fade out, so the picture set by that refresh
  // stays.
  shadowimgview_->setImage(nullptr);
  AppServices::checktoolsaction(StageToolsActions::kMixerClosed);
}
