// Toggle: the state flips before the touch-up is posted, so an observer
// calling ison() sees the new state. A release anywhere counts.
#include "app/controls/MButtonToggle.h"

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"

using namespace tarvo;

// Builds a switch driven by presses and keeps its picture in step with on_. The constructor stacks
// highlight, picture and title, then attaches a recognizer with no minimum duration whose action
// is tap. tap turns the start of a press into touchdown and its end into touchup, which flips on_
// and redraws before it posts. seton shares the redraw but skips the post.
MButtonToggle::MButtonToggle(const Rect& frame, const std::string& role, const std::string& title,
                             const Color& color, const Color& highcolor)
    : View(frame), role_(role) {
  const double u = UIController::instance().uiratio;
  const double w = frame.size.width, h = frame.size.height;
  setBackgroundColor(color);
  highlightview_ = std::make_shared<View>(Rect{0, 0, w, h});
  highlightview_->setAlpha(0);
  highlightview_->setBackgroundColor(highcolor);
  highlightview_->setUserInteractionEnabled(false);
  // Added first, so the highlight lies under the picture and the title.
  addSubview(highlightview_);
  imgview_ = std::make_shared<ImageView>(Rect{15 * u, 15 * u, 18 * u, 18 * u});
  addSubview(imgview_);
  // Needs imgview_ to exist already, since updateimg dereferences it.
  updateimg();
  label_ = std::make_shared<Label>(Rect{45 * u, -2 * u, w - 45 * u, h});
  label_->setText(title);
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setTextAlignment(TextAlignment::Left);
  label_->setBackgroundColor(Color::clear());
  label_->setTextColor(ControlsLook::cream);
  label_->setFont(Font(ControlsLook::fontMedium, 26 * u));
  label_->setUserInteractionEnabled(false);
  addSubview(label_);
  tapdowngesture_ = std::make_shared<LongPressRecognizer>([this](GestureRecognizer& g) { tap(g); });
  tapdowngesture_->minimumPressDuration = 0;
  addGestureRecognizer(tapdowngesture_);
}

MButtonToggle::~MButtonToggle() {
  // The action captures a raw this, so it is emptied in case the recognizer outlives the toggle.
  tapdowngesture_->setAction({});
}

void MButtonToggle::updateimg() {
  imgview_->setImage(Image::named(on_ ? "toggle_on" : "toggle_off"));
}

void MButtonToggle::tap(GestureRecognizer& g) {
  if (disabled_) return;
  // An observer of the posts below may drop the last owner; this reference keeps the toggle alive
  // until tap returns.
  auto keep = shared_from_this();
  switch (g.state()) {
    case GestureRecognizer::State::Began:
      highlightview_->setAlpha(1);
      touchdown();
      break;
    case GestureRecognizer::State::Ended:
      highlightview_->setAlpha(0);
      touchup();
      break;
    case GestureRecognizer::State::Cancelled:
      highlightview_->setAlpha(0);  // nothing posted, state unchanged
      break;
    default: break;
  }
}

void MButtonToggle::touchdown() {
  NotificationCenter::defaultCenter().post(AppNotifications::kMbuttonTouchdownPrefix + role_, tag());
}

void MButtonToggle::touchup() {
  on_ = !on_;
  updateimg();
  NotificationCenter::defaultCenter().post(AppNotifications::kMbuttonTouchupPrefix + role_, tag());
}

void MButtonToggle::seton(bool on) {
  on_ = on;
  updateimg();
}

void MButtonToggle::setSelected(bool s) {
  // Shares the press highlight, so the end of the next press clears the selected look.
  highlightview_->setAlpha(s ? 1 : 0);
}

void MButtonToggle::setDisabled(bool d) {
  disabled_ = d;
  imgview_->setAlpha(d ? 0.3 : 1.0);
}

void MButtonToggle::addgap(Point gap) {
  // Offsets start from the current centres, so repeated calls add up.
  imgview_->setCenter(imgview_->center() + gap);
  label_->setCenter(label_->center() + gap);
}

void MButtonToggle::updatefont(const Font& font) {
  label_->setFont(font);
}
void MButtonToggle::updatealignment(TextAlignment a) {
  label_->setTextAlignment(a);
}
