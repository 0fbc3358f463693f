// A modal alert inside the window: a dimmed full-window layer that swallows
// touches and the wheel, a box with a title, a message, an optional one-line
// text field and its buttons (two side by side, more stacked; a cancel button
// with more than one other is set apart below them, as a menu's Cancel). The
// box keeps within the window: a title and message taller than the window
// leaves room for scroll inside it (the wheel or a drag). A menu is an alert
// of buttons only, a cancel button among them: its actions are stacked, its
// Cancel apart below. Button indices: with a cancel button it is 0 and the
// others follow from 1; without one the others count from 0. A tap on a
// button closes the alert and then calls the completion with the index. The
// default button, which Return presses (in the text field too), is the only
// button, else the first after the cancel button; a menu has none, since no
// action of it is the one to take without looking. An answer that throws
// something away (a deletion, a take dropped, changes given up) is marked
// destructive by the code that builds the alert: no key ever gives it, so
// Return then means the cancel button (or does nothing) and Escape does
// nothing when the cancel button is the one. Alerts shown while another is
// up wait in a queue and appear in order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"

namespace tarvo {

class AlertView : public View {
 public:
  using Completion = std::function<void(AlertView&, int buttonIndex)>;

  AlertView(const std::string& title, const std::string& message, const std::string& cancelTitle,
            const std::vector<std::string>& otherTitles, Completion completion = {});

  // Must be chosen before show().
  void setTextInput(bool on);
  // The button whose answer throws something away (-1: none, the default).
  void setDestructiveButtonIndex(int index) { destructive_ = index; }
  int destructiveButtonIndex() const { return destructive_; }
  TextField* textField() const { return field_.get(); }

  const std::string& title() const { return title_; }
  const std::string& message() const { return message_; }
  int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
  int numberOfButtons() const { return int(buttons_.size()); }
  Button* buttonAt(int index) const;
  std::string buttonTitleAt(int index) const;

  // Shows in the main window (or queues behind the alert showing there).
  void show();
  void show(Window& window);
  // Shows over the whole of `host` (a layer of the root view set aside for
  // alerts), or queues behind the alert showing.
  void show(View& host);
  // Closes with the given index (as a tap on that button would).
  void dismiss(int buttonIndex);
  // Escape: closes with the cancel button, or with the only button when it
  // has no cancel button; false (and still open) when neither is there or
  // that button is the destructive one.
  bool cancel();
  // The default button's index: the only button, else the first after the
  // cancel button; -1 when there is neither (several buttons, no cancel) and
  // for a menu.
  // When that button is the destructive one, the cancel button instead (-1
  // without one).
  int defaultButtonIndex() const;
  // Return: closes with the default button; false (and still open) without one.
  bool pressDefault();
  bool isVisible() const { return visible_; }
  // Buttons only, a cancel button among them (no title, message or field).
  bool isMenu() const;
  // The title and message, scrolled when the window is too short for them.
  ScrollView* textScrollView() const { return textScroll_.get(); }

  // The alert on screen, if any, and the number waiting.
  static AlertView* current();
  static size_t queuedCount();
  static void resetForTests();

  void layoutSubviews() override;
  void touchesBegan(const TouchSet&, const Event&) override {}
  void touchesEnded(const TouchSet&, const Event&) override {}
  bool scrollWheel(Point p, double dx, double dy) override;

 private:
  void present(Window* window, View* host);
  std::string title_, message_;
  bool hasCancel_;
  int destructive_ = -1;
  Completion completion_;
  std::shared_ptr<View> box_;
  std::shared_ptr<View> cancelBox_;  // a menu's Cancel, apart below its actions
  std::shared_ptr<ScrollView> textScroll_;
  std::shared_ptr<Label> titleLabel_, messageLabel_;
  std::shared_ptr<TextField> field_;
  std::vector<std::shared_ptr<Button>> buttons_;
  bool visible_ = false, dismissed_ = false;
};

}  // namespace tarvo
