// The small dialog that stands in for a service's own screens: a title, a
// line of text, an optional progress bar and a Cancel button, centred over
// the view it is shown on (the stage popups' mount). The sign-in waits in it
// while the browser is open; the sharing upload shows its progress in it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class ServiceDialog : public tarvo::View {
 public:
  ServiceDialog(const std::string& title, const std::string& message, bool progress,
                std::function<void()> onCancel);

  // Over `host`, spanning it; swallows the touches around the box.
  void showOn(tarvo::View& host);
  void dismiss();
  void setMessage(const std::string& message);
  // 0..1; ignored without a progress bar.
  void setProgress(double fraction);
  double progress() const { return progress_; }

  tarvo::Label& titleLabel() const { return *title_; }
  tarvo::Label& messageLabel() const { return *message_; }
  tarvo::Button& cancelButton() const { return *cancel_; }
  // Presses Cancel as a tap would.
  void pressCancel();

  void layoutSubviews() override;

 private:
  std::shared_ptr<tarvo::View> box_, bar_, fill_;
  std::shared_ptr<tarvo::Label> title_, message_;
  std::shared_ptr<tarvo::Button> cancel_;
  std::function<void()> onCancel_;
  double progress_ = 0;
};
