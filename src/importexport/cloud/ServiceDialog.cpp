// Layout: a 320-point box in the app's popup colours.
#include "importexport/cloud/ServiceDialog.h"

#include <algorithm>

#include "platform/ui/Font.h"
#include "platform/ui/Strings.h"

using namespace tarvo;

namespace {
const double kBoxW = 320, kPad = 16;
}

ServiceDialog::ServiceDialog(const std::string& title, const std::string& message, bool progress,
                             std::function<void()> onCancel)
    : onCancel_(std::move(onCancel)) {
  setBackgroundColor(Color(0, 0, 0, 0.4));
  box_ = std::make_shared<View>();
  box_->setBackgroundColor(Color::rgb(0x111516));
  box_->layer().setCornerRadius(8);
  box_->layer().setMasksToBounds(true);
  addSubview(box_);
  title_ = std::make_shared<Label>();
  title_->setFont(Font("DINCond-Medium", 22));
  title_->setTextColor(Color::rgb(0xDBCAB5));
  title_->setTextAlignment(TextAlignment::Center);
  title_->setText(title);
  message_ = std::make_shared<Label>();
  message_->setFont(Font("DINCond-Regular", 16));
  message_->setTextColor(Color::rgb(0xDBCAB5));
  message_->setTextAlignment(TextAlignment::Center);
  message_->setNumberOfLines(0);
  message_->setLineBreakMode(LineBreakMode::WordWrap);
  message_->setText(message);
  box_->addSubview(title_);
  box_->addSubview(message_);
  // Without progress, bar_ and fill_ stay null, and layoutSubviews() tests bar_ before touching
  // either.
  if (progress) {
    bar_ = std::make_shared<View>();
    bar_->setBackgroundColor(Color::rgb(0x324247));
    fill_ = std::make_shared<View>();
    fill_->setBackgroundColor(Color::rgb(0xDBCAB5));
    bar_->addSubview(fill_);
    box_->addSubview(bar_);
  }
  cancel_ = std::make_shared<Button>();
  cancel_->setTitle(Strings::localized("Common - Cancel"));
  cancel_->setTitleColor(Color::rgb(0xDBCAB5));
  cancel_->setBackgroundColor(Color::rgb(0x324247));
  cancel_->titleLabel().setFont(Font("DINCond-Medium", 20));
  // Captures a plain this: the dialog owns the button, so a shared pointer held here would keep
  // both alive forever.
  cancel_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { pressCancel(); });
  box_->addSubview(cancel_);
}

// The dialog must already be owned by a shared_ptr, or shared_from_this() throws.
void ServiceDialog::showOn(View& host) {
  setFrame({0, 0, host.bounds().size.width, host.bounds().size.height});
  host.addSubview(shared_from_this());
  layoutIfNeeded();
}

void ServiceDialog::dismiss() {
  removeFromSuperview();
}

void ServiceDialog::setMessage(const std::string& message) {
  message_->setText(message);
}

void ServiceDialog::setProgress(double fraction) {
  // The value is kept even without a bar, so progress() reports it either way; 1.5 is stored as 1.
  progress_ = std::clamp(fraction, 0.0, 1.0);
  setNeedsLayout();
  layoutIfNeeded();
}

void ServiceDialog::pressCancel() {
  // Leaving the host may release the last other reference, and onCancel_ is still needed after
  // that.
  auto keep = shared_from_this();
  dismiss();
  // Runs last and from a local, when the dialog is already off its host, so the callback can put
  // up another one there.
  if (auto cancel = std::move(onCancel_)) cancel();
}

// Stacks the rows downwards with y as the running offset. The box is framed last because its
// height is known only then: 160 without a bar, 184 with one. On a host 768 high the shorter box
// starts at 304. The fill takes its share of the inner width of 288, so a progress of 0.25 makes
// it 72 wide.
void ServiceDialog::layoutSubviews() {
  const Size s = bounds().size;
  const double inner = kBoxW - 2 * kPad;
  double y = kPad;
  title_->setFrame({kPad, y, inner, 28});
  y += 36;
  message_->setFrame({kPad, y, inner, 44});
  y += 52;
  if (bar_) {
    bar_->setFrame({kPad, y, inner, 8});
    fill_->setFrame({0, 0, inner * progress_, 8});
    y += 24;
  }
  cancel_->setFrame({kPad, y, inner, 40});
  y += 40 + kPad;
  box_->setFrame({(s.width - kBoxW) / 2, (s.height - y) / 2, kBoxW, y});
}
