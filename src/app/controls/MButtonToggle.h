// The on/off switch: a check picture and a title over a coloured background.
// A completed press flips it and then posts "MBUTTON_TOUCHUP_<role>" (its
// start posts "MBUTTON_TOUCHDOWN_<role>"), object its tag; owners read `ison`.
// `seton` sets the state silently. A disabled toggle ignores presses.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressRecognizer.h"

class MButtonToggle : public tarvo::View {
 public:
  MButtonToggle(const tarvo::Rect& frame, const std::string& role, const std::string& title,
                const tarvo::Color& color, const tarvo::Color& highcolor);
  ~MButtonToggle() override;

  const std::string& role() const { return role_; }
  void touchdown();
  void touchup();
  void seton(bool on);
  bool ison() const { return on_; }
  void setSelected(bool s);
  void setDisabled(bool d);
  bool isdisabled() const { return disabled_; }
  void addgap(tarvo::Point gap);
  void updatefont(const tarvo::Font& font);
  void updatealignment(tarvo::TextAlignment a);

  tarvo::Label* getlabel() const { return label_.get(); }
  tarvo::ImageView* getimgview() const { return imgview_.get(); }
  tarvo::View* gethighlightview() const { return highlightview_.get(); }

 private:
  void tap(tarvo::GestureRecognizer& g);
  void updateimg();

  std::shared_ptr<tarvo::Label> label_;
  std::shared_ptr<tarvo::ImageView> imgview_;
  std::shared_ptr<tarvo::View> highlightview_;
  std::shared_ptr<tarvo::LongPressRecognizer> tapdowngesture_;
  std::string role_;
  bool on_ = false;
  bool disabled_ = false;
};
