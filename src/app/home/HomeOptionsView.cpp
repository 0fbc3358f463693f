// Options popup. A press flips the pressed toggle first; its touch-up then
// sets both toggles and the engine, so exactly one shows on.
#include "app/home/HomeOptionsView.h"

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/home/HomeLayout.h"
#include "app/services/EngineServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/EngineNotifications.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

// Shows one setting, background audio, as a Yes and No pair, with the engine holding the actual
// value. Toggle touch-ups arrive as notifications and lead to bgaudioyes or bgaudiono, which set
// both toggles and then the engine. In the other direction, show and the engine's own notification
// call updateAudioBackgroundButtons, which reads the engine and sets the toggles from it. The view
// is built once at alpha 0, and show and hide fade it.
HomeOptionsView::HomeOptionsView() {
  auto& ui = UIController::instance();
  // Sizes inside the panel use u while the panel itself comes from HomeLayout, so uiratio must
  // agree with the ratio written there (0.74 on phones) or the contents won't fit.
  const double u = ui.uiratio;
  const HomeLayout layout = HomeLayout::forDevice(ui.plateform);
  setFrame(layout.page);
  setCenter({ui.screensize.width / 2, ui.screensize.height / 2});
  setBackgroundColor(Color::black().withAlpha(0.6));
  setAlpha(0);
  closebutton_ = std::make_shared<Button>(bounds());  // a tap beside the panel closes
  closebutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { hide(); });
  addSubview(closebutton_);
  const Rect panel = layout.optionspanel;
  // Reaches 10 points past the panel on each side: the tablet panel at 237, 334 of 550 x 100 gets
  // a shadow at 227, 324 of 570 x 120. Added before the panel so that it lies beneath it.
  shadowimgview_ = std::make_shared<ImageView>(
      Rect{panel.minX() - 10, panel.minY() - 10, panel.size.width + 20, panel.size.height + 20});
  addSubview(shadowimgview_);
  optionsview_ = std::make_shared<View>(panel);
  optionsview_->setAlpha(0.9);
  optionsview_->setBackgroundColor(ControlsLook::slatedark);
  addSubview(optionsview_);

  auto label = std::make_shared<Label>(Rect{15 * u, 0, 200 * u, 50 * u});
  label->setFont(Font(ControlsLook::fontMedium, 25 * u));
  label->setText(Strings::localized("Options - Audio background"));
  label->setBackgroundColor(Color::clear());
  label->setTextColor(ControlsLook::cream);
  optionsview_->addSubview(label);
  // The pair sits flush with the right edge. With u = 1, Yes covers 380 to 465 and No covers 465
  // to 550.
  bkgdaudioyestoggle_ = std::make_shared<MButtonToggle>(
      Rect{550 * u - 170 * u, 0, 85 * u, 50 * u}, AppNotifications::kRoleBgaudioYes,
      Strings::localized("Common - Yes Capital"), Color::clear(), Color::clear());
  optionsview_->addSubview(bkgdaudioyestoggle_);
  bkgdaudionotoggle_ = std::make_shared<MButtonToggle>(
      Rect{550 * u - 85 * u, 0, 85 * u, 50 * u}, AppNotifications::kRoleBgaudioNo,
      Strings::localized("Common - No Capital"), Color::clear(), Color::clear());
  optionsview_->addSubview(bkgdaudionotoggle_);
  auto done = std::make_shared<Button>(layout.optionsclose);
  done->setTitle(Strings::localized("Common - Ok"));
  done->setTitleColor(ControlsLook::cream);
  done->titleLabel().setFont(Font(ControlsLook::fontMedium, 25 * u));
  done->addTarget(ControlEvent::TouchUpInside, [this](Control&) { hide(); });
  optionsview_->addSubview(done);

  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(AppNotifications::kHomeoptionsShow, [this](const Notification&) { show(); }));
  observers_.push_back(nc.addObserver(AppNotifications::kMbuttonTouchupBgaudioYes,
                                      [this](const Notification&) { bgaudioyes(); }));
  observers_.push_back(nc.addObserver(AppNotifications::kMbuttonTouchupBgaudioNo,
                                      [this](const Notification&) { bgaudiono(); }));
  observers_.push_back(nc.addObserver(EngineNotifications::kUpdateAudioBackground,
                                      [this](const Notification&) { updateAudioBackgroundButtons(); }));
}

HomeOptionsView::~HomeOptionsView() {
  // The handlers capture this and use the toggles, so the tokens are let go before any member is
  // destroyed.
  observers_.clear();
}

void HomeOptionsView::show() {
  UIController::instance().currentpopup = POPUP_HOME_OPTIONS;
  // Read again at each opening, before the fade, so the toggles start from the engine's present
  // state.
  updateAudioBackgroundButtons();
  shadowimgview_->setImage(Image::named("uishadow_square"));
  Animator::shared().animate(AnimationOptions{0.3, 0, AnimationCurve::EaseOut, "homeoptionsshow"},
                             [this] { setAlpha(1); });
}

void HomeOptionsView::hide() {
  // Cleared before the post below, so listeners already see that no popup is open.
  UIController::instance().currentpopup = POPUP_NONE;
  // The completion keeps the shadow view alive by itself and doesn't touch this.
  auto shadow = shadowimgview_;
  Animator::shared().animate(
      AnimationOptions{0.2, 0, AnimationCurve::EaseIn, "homeoptionshide"}, [this] { setAlpha(0); },
      [shadow](bool) { shadow->setImage(nullptr); });
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeShowui);
}

void HomeOptionsView::bgaudioyes() {
  // Both are set to fixed values, not flipped, so pressing Yes when it is already on leaves it on.
  bkgdaudioyestoggle_->seton(true);
  bkgdaudionotoggle_->seton(false);
  // Without an engine the toggles still change, but the choice goes nowhere else.
  if (EngineServices* engine = AppServices::engine()) engine->setAudioBackgroundOn();
}

void HomeOptionsView::bgaudiono() {
  bkgdaudionotoggle_->seton(true);
  bkgdaudioyestoggle_->seton(false);
  if (EngineServices* engine = AppServices::engine()) engine->setAudioBackgroundOff();
}

void HomeOptionsView::updateAudioBackgroundButtons() {
  TLOG("%s", "updateAudioBackgroundButtons");
  EngineServices* engine = AppServices::engine();
  // No engine counts as off, so No is lit; the test also comes first to keep a null pointer from
  // being used.
  const bool on = engine && engine->getAudioBackgroundOn();
  bkgdaudioyestoggle_->seton(on);
  bkgdaudionotoggle_->seton(!on);
}
