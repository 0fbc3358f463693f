// Angle bar: angle = start angle + (start x - x) * 2 pi / 300; the label
// prints [degrees] - 90 brought into 0..359.
#include "app/controls/SliderBarAngle.h"

#include <cmath>
#include <numbers>

#include "app/controls/ControlsLook.h"
#include "app/services/StageServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

// Turns a horizontal drag into the emission angle of the selected source. The constructor builds
// the label and a recognizer whose zero press duration makes tap run from first contact. tap reads
// and writes the angle through the stage services, then calls update, which reads it back and
// prints it. The bar keeps only the drag's start position and start angle.
SliderBarAngle::SliderBarAngle(const Rect& frame) : View(frame) {
  const auto& ui = UIController::instance();
  const double r = ui.uiratio;
  const double W = frame.size.width, H = frame.size.height;
  double x0 = 58 * r;
  if (ui.plateform == 1) x0 -= 7;
  if (ui.language == "de" || ui.language == "it" || ui.language == "es") x0 -= 5;
  valuelabel_ = std::make_shared<Label>(Rect{x0, -r, W - x0, H});
  valuelabel_->setTextAlignment(TextAlignment::Left);
  valuelabel_->setTextColor(ControlsLook::cream);
  valuelabel_->setBackgroundColor(Color::clear());
  valuelabel_->setFont(Font(ControlsLook::fontMedium, 24 * r));
  valuelabel_->setText("180°");
  valuelabel_->setUserInteractionEnabled(false);
  addSubview(valuelabel_);
  recognizer_ = std::make_shared<LongPressRecognizer>([this](GestureRecognizer& g) { tap(g); });
  recognizer_->minimumPressDuration = 0;
  addGestureRecognizer(recognizer_);
}

SliderBarAngle::~SliderBarAngle() {
  // The action captures this, so it is emptied before the bar goes, in case the recognizer is
  // still held elsewhere.
  recognizer_->setAction({});
}

void SliderBarAngle::tap(GestureRecognizer& g) {
  using S = GestureRecognizer::State;
  StageServices* stage = AppServices::stage();
  const float x = float(g.locationInView(this).x);
  if (g.state() == S::Began) {
    startx_ = x;
    if (stage)
      if (auto a = stage->selection_impulseangle()) startangle_ = *a;
  } else if (g.state() == S::Changed) {
    if (stage && stage->selection_impulseangle()) {
      // Worked from the drag's start, not the last move, so rounding doesn't add up. From pi, 75
      // points left adds pi / 2.
      stage->selection_setImpulseangle(startangle_ + (startx_ - x) * float(2 * std::numbers::pi) / 300);
      stage->selection_updateimpulse();
      update();
    }
  }
  AppServices::saveneeded();
}

void SliderBarAngle::update() {
  StageServices* stage = AppServices::stage();
  if (!stage) return;
  auto angle = stage->selection_impulseangle();
  if (!angle) return;
  long d = std::lround(*angle * 180 / std::numbers::pi) - 90;
  d %= 360;
  // % keeps the sign of a negative number: angle 0 gives -90, then 270.
  if (d < 0) d += 360;
  std::string text = Strings::localized("Object - Angle value");
  size_t at = text.find("%i");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(d));
  valuelabel_->setText(text);
}
