// Text field editing over the window's text input.
#include "platform/ui/TextField.h"

#include "platform/ui/Window.h"

namespace tarvo {
namespace {
// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" has two bytes and counts
// one.
size_t characterCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

TextField::TextField() {
  label_ = std::make_shared<Label>();
  label_->setLineBreakMode(LineBreakMode::Clip);
  addSubview(label_);
  setBackgroundColor(Color::white());
  layer().setBorderColor(Color::gray(0.7));
  layer().setBorderWidth(1);
  updateLabel();
}

TextField::TextField(const Rect& frame) : TextField() {
  setFrame(frame);
}

TextField::~TextField() {
  // The handlers capture this, so they must be gone from the window before the field is.
  if (focused_ && inputWindow_) inputWindow_->clearTextInputHandler();
}

// Text set here is not held to maxLength and does not call onChange; only typed input is.
void TextField::setText(const std::string& t) {
  text_ = t;
  updateLabel();
}

bool TextField::becomeFirstResponder() {
  Window* w = window();
  if (!w) return false;
  focused_ = true;
  inputWindow_ = w;
  w->setTextInputHandler(
      [this](const std::string& s) {
        // Input that would pass the limit is refused whole, not cut: with a limit of 5 and 4
        // characters held, "ab" adds nothing.
        if (maxLength && characterCount(text_) + characterCount(s) > maxLength) return;
        text_ += s;
        updateLabel();
        if (onChange) onChange(*this);
      },
      [this](Window::Key k) {
        if (k == Window::Key::Backspace && !text_.empty()) {
          // Steps back to the character's first byte: in "aé" (3 bytes) i goes from 2 to 1, and
          // erasing from there leaves "a".
          size_t i = text_.size() - 1;
          while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
          text_.erase(i);
          updateLabel();
          if (onChange) onChange(*this);
        } else if (k == Window::Key::Return && onReturn) {
          onReturn(*this);
        }
      });
  updateLabel();
  return true;
}

void TextField::resignFirstResponder() {
  if (focused_ && inputWindow_) inputWindow_->clearTextInputHandler();
  focused_ = false;
  inputWindow_ = nullptr;
  updateLabel();
}

void TextField::touchesEnded(const TouchSet&, const Event&) {
  becomeFirstResponder();
}

void TextField::layoutSubviews() {
  label_->setFrame(bounds().insetBy(6, 2));
}

void TextField::updateLabel() {
  // The placeholder needs both an empty text and no focus; a focused empty field shows the caret
  // alone.
  if (text_.empty() && !focused_) {
    label_->setText(placeholder_);
    label_->setTextColor(Color::gray(0.6));
  } else {
    label_->setText(focused_ ? text_ + "|" : text_);
    label_->setTextColor(Color::black());
  }
}

}  // namespace tarvo
