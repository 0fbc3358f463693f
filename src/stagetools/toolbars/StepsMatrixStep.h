// One cell of the step grid: a touch target whose tag is its cell index, with
// a marker in its centre coloured by whether the step is set, and a short
// flash of its own background when its step plays.
#pragma once

#include <memory>

#include "platform/ui/View.h"

class StepsMatrixStep : public tarvo::View {
 public:
  static constexpr double kFlashSeconds = 0.2;
  static const tarvo::Color kSetColor;
  static const tarvo::Color kUnsetColor;

  StepsMatrixStep(const tarvo::Rect& frame, int index);
  ~StepsMatrixStep() override;

  int state() const { return state_; }
  // Records the state and recolours the marker when it changed.
  void setState(int state);
  // Colours the marker by the state.
  void update();
  // The playing-step flash: the background starts in the set colour and
  // fades out.
  void light();

  tarvo::View* marker() const { return marker_.get(); }

 private:
  int state_ = 0;
  std::shared_ptr<tarvo::View> marker_;
};
