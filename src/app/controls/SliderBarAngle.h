// The emission-angle bar of the repeater toolbar: a horizontal drag turns
// the selected source's emission angle, 300 points of travel per full turn
// (moving left increases the angle); the label shows the angle in degrees.
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/LongPressRecognizer.h"

class SliderBarAngle : public tarvo::View {
 public:
  explicit SliderBarAngle(const tarvo::Rect& frame);
  ~SliderBarAngle() override;

  void update();
  tarvo::Label* valuelabel() const { return valuelabel_.get(); }

 private:
  void tap(tarvo::GestureRecognizer& g);

  std::shared_ptr<tarvo::Label> valuelabel_;
  float startx_ = 0;
  float startangle_ = 0;
  std::shared_ptr<tarvo::LongPressRecognizer> recognizer_;
};
