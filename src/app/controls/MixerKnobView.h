// The rotary knob of the per-family mixer: shows and changes one setting
// (role 0 volume, 1 pitch, 2 length, 3 pan) of one basic shape family in the
// stage's mixer settings. A vertical drag turns it (120 points reach either
// end), a second touch within 0.3 s resets it to the role's default.
#pragma once

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MixerKnobView : public tarvo::View {
 public:
  MixerKnobView(const tarvo::Rect& frame, int shapetype, int role);

  int shapetype() const { return shapetype_; }
  int role() const { return role_; }
  float value() const { return value_; }
  // Reloads the value from the stage, then turns the picture.
  void songupdaterender();
  void updaterender();
  void updatevalue();
  tarvo::ImageView* imgview() const { return imgview_.get(); }
  tarvo::Label* titlelabel() const { return titlelabel_.get(); }

  // The role's double-tap default (0.5 outside the table).
  static float defaultvalue(int role);

  void touchesBegan(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesMoved(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesEnded(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesCancelled(const tarvo::TouchSet& touches, const tarvo::Event& event) override;

 private:
  int shapetype_;
  int role_;
  float value_ = 0.5f;
  float max_;
  std::shared_ptr<tarvo::ImageView> imgview_;
  std::shared_ptr<tarvo::Label> titlelabel_;
  tarvo::Point initpos_;
  float initvalue_ = 0.5f;
  double lasttouchtime_;
};
