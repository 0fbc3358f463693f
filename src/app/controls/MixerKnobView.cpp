// Mixer knob. Drag from start value s over dy points (negative = up):
//   up:   s + (1 - s) * min(-dy, 120) / 120
//   down: s - s * min(dy, 120) / 120
// written to the stage continuously; the song is marked for saving when the
// finger lifts. The picture turns to value * 3pi/2 - 3pi/4.
#include "app/controls/MixerKnobView.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "app/controls/ControlsLook.h"
#include "app/services/StageServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

namespace {
const char* const kTitles[] = {"Mixer - Volume", "Mixer - Pitch", "Mixer - Length", "Mixer - Pan"};
}  // namespace

float MixerKnobView::defaultvalue(int role) {
  static const float kDefaults[] = {0.7f, 0.5f, 1.0f, 0.5f};
  return role >= 0 && role < 4 ? kDefaults[role] : 0.5f;
}

MixerKnobView::MixerKnobView(const Rect& frame, int shapetype, int role)
    : View(frame), shapetype_(shapetype), role_(role), max_(float(3 * std::numbers::pi / 2)) {
  const auto& ui = UIController::instance();
  const double r = ui.uiratio, W = frame.size.width;
  imgview_ = std::make_shared<ImageView>(Rect{W / 2 - 18 * r, 10 * r, 36 * r, 36 * r});
  imgview_->setImage(Image::named("knob"));
  addSubview(imgview_);
  titlelabel_ = std::make_shared<Label>(Rect{0, 54 * r, W, 20 * r});
  if (role >= 0 && role < 4) titlelabel_->setText(Strings::localized(kTitles[role]));
  titlelabel_->setFont(Font(ControlsLook::fontMedium, (ui.language == "ja" ? 16 : 20) * r));
  titlelabel_->setBackgroundColor(Color::clear());
  titlelabel_->setTextColor(ControlsLook::cream);
  titlelabel_->setTextAlignment(TextAlignment::Center);
  titlelabel_->setUserInteractionEnabled(false);
  addSubview(titlelabel_);
  value_ = 0.5f;
  updaterender();
  // No earlier touch: the first touch is never taken as the second of a double tap.
  lasttouchtime_ = -std::numeric_limits<double>::infinity();
}

void MixerKnobView::songupdaterender() {
  StageServices* stage = AppServices::stage();
  if (stage && role_ >= 0 && role_ < 4) value_ = stage->mixersettings_get(shapetype_, role_);
  updaterender();
}

void MixerKnobView::updaterender() {
  imgview_->setTransform(AffineTransform::rotation(value_ * max_ - 3 * std::numbers::pi / 4));
}

void MixerKnobView::updatevalue() {
  if (StageServices* stage = AppServices::stage(); stage && role_ >= 0 && role_ < 4)
    stage->mixersettings_set(shapetype_, role_, value_);
}

void MixerKnobView::touchesBegan(const TouchSet& touches, const Event&) {
  if (touches.empty()) return;
  initpos_ = touches.front()->locationInView(this);
  const double now = Animator::shared().now();
  if (now - lasttouchtime_ <= 0.3) {
    if (StageServices* stage = AppServices::stage(); stage && role_ >= 0 && role_ < 4)
      stage->mixersettings_set(shapetype_, role_, defaultvalue(role_));
    songupdaterender();
  }
  lasttouchtime_ = now;
  initvalue_ = value_;
}

void MixerKnobView::touchesMoved(const TouchSet& touches, const Event&) {
  if (touches.empty()) return;
  const double dy = touches.front()->locationInView(this).y - initpos_.y;
  const float s = initvalue_;
  float v =
      dy < 0 ? s + (1 - s) * float(std::min(-dy, 120.0) / 120) : s - s * float(std::min(dy, 120.0) / 120);
  value_ = std::clamp(v, 0.0f, 1.0f);
  updaterender();
  updatevalue();
}

void MixerKnobView::touchesEnded(const TouchSet&, const Event&) {
  AppServices::saveneeded();
}

// A cancelled drag has already written its values: they are kept and saved.
void MixerKnobView::touchesCancelled(const TouchSet&, const Event&) {
  AppServices::saveneeded();
}
