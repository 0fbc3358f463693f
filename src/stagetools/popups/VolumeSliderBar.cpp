/*
 * Draws the master volume as a fill in a vertical bar and sets it from the finger's position. The
 * constructor makes no subviews, so doinit() has to run before update() or a touch, both of which
 * resize the fill. Touches go to the audio engine, while update() reads the value back from the
 * current session.
 */
#include "stagetools/popups/VolumeSliderBar.h"

#include <algorithm>
#include <cmath>

#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/session/SessionManager.h"
#include "platform/ui/LongPressRecognizer.h"
#include "platform/ui/Strings.h"
#include "stage/song/MSongManager.h"

using namespace tarvo;

VolumeSliderBar::VolumeSliderBar(const Rect& frame) : View(frame) {}

std::shared_ptr<Label> VolumeSliderBar::titlelabel(const Color& textcolor) const {
  const UIController& ui = UIController::instance();
  const double r = ui.uiratio;
  auto label = std::make_shared<Label>(Rect{0, 0, bounds().size.width, 90 * r});
  label->setText(Strings::localized("Mixer - Master volume"));
  label->setNumberOfLines(2);
  label->setAdjustsFontSizeToFitWidth(false);
  label->setClipsToBounds(true);
  label->setBackgroundColor(Color::clear());
  label->setTextColor(textcolor);
  label->setTextAlignment(TextAlignment::Center);
  label->setFont(Font(ControlsLook::fontMedium, (ui.language == "ja" ? 18 : 26) * r));
  // The bar is turned by half a turn; turned again, the title reads upright.
  label->setTransform(AffineTransform::rotation(M_PI));
  label->setUserInteractionEnabled(false);
  return label;
}

void VolumeSliderBar::doinit() {
  const double W = bounds().size.width, H = bounds().size.height;
  setBackgroundColor(ControlsLook::nearblack);

  // Two copies of the title lie exactly over each other. This cream one sits under the fill; the
  // dark one is clipped to the fill's height, so the text changes colour right at the fill's edge.
  titleofflabel_ = titlelabel(ControlsLook::cream);
  addSubview(titleofflabel_);

  valueview_ = std::make_shared<View>(Rect{0, 0, W, H});
  valueview_->setBackgroundColor(ControlsLook::cream);
  valueview_->setUserInteractionEnabled(false);
  addSubview(valueview_);

  titleonview_ = std::make_shared<View>(Rect{0, 0, W, 0});
  titleonview_->setBackgroundColor(Color::clear());
  titleonview_->setClipsToBounds(true);
  titleonview_->setUserInteractionEnabled(false);
  titleonlabel_ = titlelabel(ControlsLook::nearblack);
  titleonview_->addSubview(titleonlabel_);
  addSubview(titleonview_);

  auto press = std::make_shared<LongPressRecognizer>([this](GestureRecognizer& g) { tap(g); });
  // With no waiting time the press starts on touch-down, and with unlimited movement it goes on as
  // a drag, however far the finger travels.
  press->minimumPressDuration = 0;
  press->allowableMovement = INFINITY;
  addGestureRecognizer(press);
}

void VolumeSliderBar::update() {
  auto session = SessionManager::instance().currentSession();
  // Without a session the bar is drawn empty.
  updaterender((session ? session->getMasterVolume() : 0) * bounds().size.height);
}

void VolumeSliderBar::updaterender(double h) {
  const double W = bounds().size.width;
  valueview_->setFrame(Rect{0, 0, W, h});
  titleonview_->setFrame(Rect{0, 0, W, h});
}

void VolumeSliderBar::tap(GestureRecognizer& g) {
  if (g.state() == GestureRecognizer::State::Cancelled) return;
  const double H = bounds().size.height;
  // Measured in the bar's own turned coordinates and held to its height, so a drag past either end
  // gives 0 or 1. In a bar 300 high, y = 75 sets 0.25.
  const double y = std::clamp(g.locationInView(this).y, 0.0, H);
  AudioEngine::instance().setMasterVolume(float(y / H));
  updaterender(y);
  MSongManager::instance().saveneeded();
}
