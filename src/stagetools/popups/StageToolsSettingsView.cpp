/*
 * Fills the settings popup with three value bars and three toggles and passes their changes on to
 * the stage, the song and the user defaults. The controls are built once, and refresh() loads the
 * bars and the skin and background-audio toggles from their sources. A toggle's touch-up
 * notification leads to a handler that reads the toggle's new state and applies it. While the
 * popup is open, LFO changes also redraw the bars.
 */
#include "stagetools/popups/StageToolsSettingsView.h"

#include <functional>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "audioengine/engine/BackgroundModeSetting.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Font.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/StageSettingsKeys.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;
namespace names = StageToolsNotifications;

namespace {

// The controls' panel and the shadow's margin around it, in interface units.
constexpr double kPanelWidth = 550, kPanelHeight = 250, kShadowMargin = 10;
constexpr float kBarFontSize = 26;
constexpr double kShortToggleFontSize = 22;

double unit() {
  return UIController::instance().uiratio;
}

// The panel plus a margin on both sides: 570 x 270 at uiratio 1.
Rect settingspopupframe() {
  const double u = unit();
  return {0, 0, (kPanelWidth + 2 * kShadowMargin) * u, (kPanelHeight + 2 * kShadowMargin) * u};
}

}  // namespace

StageToolsSettingsView::StageToolsSettingsView() : StageToolsPopup(POPUP_SETTINGS, settingspopupframe()) {
  const double u = unit();
  shadowimgview_ = std::make_shared<ImageView>(bounds());
  addSubview(shadowimgview_);
  settingsview_ =
      std::make_shared<View>(Rect{kShadowMargin * u, kShadowMargin * u, kPanelWidth * u, kPanelHeight * u});
  settingsview_->setBackgroundColor(ControlsLook::nearblack);
  addSubview(settingsview_);
  buildcontrols();
  // Comes last, because the handlers use the controls just built.
  observe();
}

StageToolsSettingsView::~StageToolsSettingsView() {
  // The handlers hold a plain pointer to this view, so they go before the controls they use.
  observers_.clear();
}

void StageToolsSettingsView::buildcontrols() {
  const double u = unit();
  // Bars are stacked in steps of 50 units; with the two toggle rows at 150 and 200 they fill the
  // panel's height of 250.
  auto bar = [&](int row, int role) {
    auto b = std::make_shared<SliderBar>(Rect{0, row * 50 * u, kPanelWidth * u, 50 * u});
    // A size under the bars' usual one leaves room for three-digit tempi.
    b->setCustomfontsize(kBarFontSize);
    b->updateWithRole(role);
    settingsview_->addSubview(b);
    return b;
  };
  speedsliderbar_ = bar(0, SliderBar::Speed);
  gravitysliderbar_ = bar(1, SliderBar::Gravity);
  temposliderbar_ = bar(2, SliderBar::Tempo);

  // Added in this order: black and white lies over the right part of the
  // background-audio toggle and takes the taps there.
  auto toggle = [&](const Rect& frame, const char* role, const std::string& title) {
    auto t =
        std::make_shared<MButtonToggle>(frame, role, title, ControlsLook::darkhigh, ControlsLook::slatedark);
    settingsview_->addSubview(t);
    return t;
  };
  accelerometertoggle_ = toggle(Rect{0, 150 * u, kPanelWidth * u, 50 * u}, names::kRoleSettingsAccelerometer,
                                Strings::localized("Settings - Accelerometer"));
  audiobackgroundtoggle_ =
      toggle(Rect{0, 200 * u, kPanelWidth * u, 50 * u}, names::kRoleSettingsAudiobg, "AUDIO BACKGROUND");
  // Covers 350 to 550 across, which leaves the left 350 units of the row to the background-audio
  // toggle.
  gridtoggle_ = toggle(Rect{350 * u, 200 * u, 200 * u, 50 * u}, names::kRoleSettingsGrid, "BLACK & WHITE");
  // Its title fits the short toggle in a smaller size.
  gridtoggle_->updatefont(Font(ControlsLook::fontMedium, kShortToggleFontSize * u));
}

void StageToolsSettingsView::observe() {
  NotificationCenter& nc = NotificationCenter::defaultCenter();
  // Drops the notification's object: these handlers read what they need from the controls and the
  // stage.
  auto on = [&](const char* name, std::function<void()> fn) {
    observers_.push_back(nc.addObserver(name, [fn = std::move(fn)](const Notification&) { fn(); }));
  };
  on(AppNotifications::kStagetoolssettingsShow, [this] { show(); });
  on(AppNotifications::kStagetoolssettingsHide, [this] { hide(); });
  on(names::kMbuttonTouchupSettingsAccelerometer, [this] { accelerometertouchup(); });
  on(names::kMbuttonTouchupSettingsGrid, [this] { gridtouchup(); });
  on(names::kMbuttonTouchupSettingsAudiobg, [this] { audiobgtouchup(); });
  on(StageNotifications::kSettingsLfoupdate, [this] { lfoupdate(); });
}

void StageToolsSettingsView::show() {
  open();
}

void StageToolsSettingsView::hide() {
  close(0.2);
}

void StageToolsSettingsView::refresh() {
  shadowimgview_->setImageNamed("uishadow_rectangle");
  updatebars();
  const MStage* stage = UIController::instance().stage.get();
  // Without a stage the toggle shows off; a skin other than 0 shows as on.
  gridtoggle_->seton(stage && stage->currentskin != 0);
  audiobackgroundtoggle_->seton(BackgroundModeSetting::getAudioBackgroundOn());
}

void StageToolsSettingsView::closed() {
  // The image is held just while the popup is open; refresh() sets it again.
  shadowimgview_->setImage(nullptr);
}

void StageToolsSettingsView::updatebars() {
  speedsliderbar_->update();
  gravitysliderbar_->update();
  temposliderbar_->update();
}

void StageToolsSettingsView::accelerometertouchup() {
  // The toggle has already switched when its touch-up arrives, so this is the new state, not the
  // one before the tap.
  const bool on = accelerometertoggle_->ison();
  NotificationCenter::defaultCenter().post(AppNotifications::kAccelerometerSwitch, Value(on));
  // Without tilt, the stage's own gravity comes back.
  if (MStage* stage = UIController::instance().stage.get(); stage && !on) stage->physic_gravity_update();
  // The song is marked for either state, and even when there is no stage.
  MSongManager::instance().saveneeded();
}

void StageToolsSettingsView::gridtouchup() {
  MStage* stage = UIController::instance().stage.get();
  // Without a stage nothing is stored either, so the default for new stages keeps its value.
  if (!stage) return;
  // Set before updateskin(), which takes no argument and so depends on the stage's own field. The
  // skin notification follows once the stage has changed.
  stage->currentskin = gridtoggle_->ison() ? 1 : 0;
  stage->updateskin();
  MSongManager::instance().saveneeded();
  NotificationCenter::defaultCenter().post(names::kStagetoolsSkinupdate);
  // New stages start with the last skin chosen.
  UserDefaults& defaults = UserDefaults::standard();
  defaults.setInteger(StageSettingsKeys::kCurrentSkin, stage->currentskin);
  defaults.synchronize();
}

void StageToolsSettingsView::audiobgtouchup() {
  // Unlike the other two toggles, this one leaves the song unmarked: the choice belongs to the
  // app's background mode, not to the song.
  if (audiobackgroundtoggle_->ison())
    BackgroundModeSetting::setAudioBackgroundOn();
  else
    BackgroundModeSetting::setAudioBackgroundOff();
}

void StageToolsSettingsView::lfoupdate() {
  // A closed popup skips the work, as refresh() brings the bars up to date at the next opening.
  if (isopen()) updatebars();
}
