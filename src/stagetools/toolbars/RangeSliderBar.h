// A two-ended value bar in the look of SliderBar: the light fill spans from a
// lower to an upper bound, the title ("MIN n%") reads light left of the range
// and dark inside it, the value ("MAX n%") likewise. Role 11 edits the bounds
// of the selected LFO object with one finger: a touch right of the middle of
// the range moves the upper bound, any other the lower one, so the lower
// bound never passes the upper. Other roles build the bar and do nothing.
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/LongPressRecognizer.h"

class RangeSliderBar : public tarvo::View {
 public:
  static constexpr int kRoleLfoRange = 11;

  explicit RangeSliderBar(const tarvo::Rect& frame);
  ~RangeSliderBar() override;

  // Stores the role and builds the labels, fill and touch handling. Called once.
  void updateWithRole(int role);
  int role() const { return role_; }
  // Brings the fill and texts in line with the selected LFO's bounds.
  void update();
  // Lays out the fill from a to b (points from the bar's left end) and prints the bounds.
  void updaterender(double a, double b);

  tarvo::View* titleoffview() const { return titleoffview_.get(); }
  tarvo::Label* titleofflabel() const { return titleofflabel_.get(); }
  tarvo::Label* valueofflabel() const { return valueofflabel_.get(); }
  tarvo::View* valueview() const { return valueview_.get(); }
  tarvo::View* titleonview() const { return titleonview_.get(); }
  tarvo::Label* titleonlabel() const { return titleonlabel_.get(); }
  tarvo::View* valueonview() const { return valueonview_.get(); }
  tarvo::Label* valueonlabel() const { return valueonlabel_.get(); }

 private:
  void tap(tarvo::GestureRecognizer& g);

  int role_ = -1;
  std::shared_ptr<tarvo::View> titleoffview_, valueview_, titleonview_, valueonview_;
  std::shared_ptr<tarvo::Label> titleofflabel_, valueofflabel_, titleonlabel_, valueonlabel_;
  std::shared_ptr<tarvo::LongPressRecognizer> recognizer_;
};
