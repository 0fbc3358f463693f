// A one-line editable text: tap to focus (the window then sends it text input
// and keys), backspace deletes one character (UTF-8 aware), return calls
// onReturn. Draws its text, or the placeholder in grey, with a caret while
// focused.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"

namespace tarvo {

class TextField : public View {
 public:
  TextField();
  explicit TextField(const Rect& frame);
  ~TextField() override;

  const std::string& text() const { return text_; }
  void setText(const std::string& t);
  void setPlaceholder(const std::string& p) {
    placeholder_ = p;
    updateLabel();
  }
  void setFont(const Font& f) { label_->setFont(f); }
  // 0: no limit; counts characters, not bytes.
  size_t maxLength = 0;

  bool becomeFirstResponder();
  void resignFirstResponder();
  bool isFirstResponder() const { return focused_; }

  std::function<void(TextField&)> onChange;
  std::function<void(TextField&)> onReturn;

  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesBegan(const TouchSet&, const Event&) override {}
  void layoutSubviews() override;

 private:
  void updateLabel();
  std::shared_ptr<Label> label_;
  std::string text_, placeholder_;
  bool focused_ = false;
  Window* inputWindow_ = nullptr;
};

}  // namespace tarvo
