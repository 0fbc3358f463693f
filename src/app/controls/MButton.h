// The push button of every panel. It calls nobody: it posts
// "MBUTTON_TOUCHDOWN_<role>", "MBUTTON_TOUCHUP_<role>",
// "MBUTTON_LONGTOUCHUP_<role>" (object: its tag) and
// "MBUTTON_TOUCHSCROLL_<role>" (object: the flick's travel in points, positive
// upwards). Opt-ins: press highlight (on), long tap, vertical flick, and
// handing a drag that leaves through the left edge over to the stage.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "app/controls/MButtonGesture.h"
#include "platform/foundation/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MButton : public tarvo::View {
 public:
  // title and imagefilepath may be empty. A path without a folder is taken
  // as a bundle picture name.
  MButton(const tarvo::Rect& frame, const std::string& role, const std::string& title,
          const std::string& imagefilepath, const tarvo::Color& color, const tarvo::Color& highcolor);
  ~MButton() override;

  const std::string& role() const { return role_; }

  void setLabelAdjustsFontSize(bool on);
  // Side by side buttons: each title keeps `margin` inside its button, and
  // all are drawn at one size, the largest at which every title fits (long
  // translations shrink rather than run to the edges or get cut).
  static void fittitles(std::initializer_list<MButton*> buttons, double margin);
  void updateimg(tarvo::ImageRef img);
  void updateimgwithfilepath(const std::string& path);
  void setverticaltext();
  void updatetext(const std::string& text, std::optional<tarvo::Color> color = std::nullopt);
  void updatefont(const tarvo::Font& font);
  void updatealignment(tarvo::TextAlignment a);
  void updateimgalpha(double a);
  // Shows the picture as a square of that side in the button's middle (for
  // pictures drawn for larger views).
  void fitimg(double side);
  void setSelected(bool s);
  bool isselected() const { return selected_; }
  void addgap(tarvo::Point gap);
  void addimgviewgap(tarvo::Point gap);
  void addlabelgap(tarvo::Point gap);
  void updatecolor(const tarvo::Color& color, const tarvo::Color& highcolor);
  void setDisabled(bool d) { setDisabled(d, true); }
  void setDisabled(bool d, bool updatealpha);
  bool isdisabled() const { return disabled_; }
  tarvo::ImageView* getimgview() const { return imgview_.get(); }
  tarvo::Label* getlabel() const { return label_.get(); }
  tarvo::View* gethighlightview() const { return highlightview_.get(); }
  MButtonGesture& gesture() const { return *gesture_; }

  bool createobject() const { return createobject_; }
  void setCreateobject(bool c) { createobject_ = c; }
  bool shouldscroll() const { return shouldscroll_; }
  void setShouldscroll(bool s) { shouldscroll_ = s; }
  bool dohighlight() const { return dohighlight_; }
  void setDohighlight(bool d) { dohighlight_ = d; }
  bool dolongtap() const { return dolongtap_; }
  void setDolongtap(bool d) { dolongtap_ = d; }

  void blinkstart() {}
  void blinkstop() {}
  void blinkstopandselected() {}

  void touchdown();
  void touchup();
  void longtouchup();

  // Seconds a press must last to count as a long tap, and the flick limits.
  static constexpr double kLongTap = 0.75;
  static constexpr double kFlickTime = 0.3;
  static constexpr int kFlickTravel = 50;

 private:
  void tap(tarvo::GestureRecognizer& g);
  void post(const std::string& prefix, tarvo::Value object) const;

  std::shared_ptr<tarvo::Label> label_;
  std::shared_ptr<tarvo::ImageView> imgview_;
  std::shared_ptr<tarvo::View> highlightview_;
  std::shared_ptr<MButtonGesture> gesture_;
  std::string role_;
  bool disabled_ = false;
  bool selected_ = false;
  bool createobject_ = false;
  tarvo::Point tapinitpos_;
  bool shouldscroll_ = false;
  bool hasscrolled_ = false;
  bool dohighlight_ = true;
  bool dolongtap_ = false;
  double taptime_ = 0;
};
