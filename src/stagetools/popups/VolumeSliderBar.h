// The master-volume bar of the mixer: a fill whose height is the current
// Session's master volume, under a title that shows cream over the empty
// part and dark over the fill. A press sets the volume at the finger's height
// at once and a drag follows it; every event of the press marks the song for
// saving. The mixer turns the bar by half a turn, so its y axis runs up from
// the visual bottom and the fill grows from there.
#pragma once

#include <memory>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

namespace tarvo {
class GestureRecognizer;
}

class VolumeSliderBar : public tarvo::View {
 public:
  explicit VolumeSliderBar(const tarvo::Rect& frame);

  // Builds the title, the fill and the press recogniser.
  void doinit();
  // Reloads the fill from the current Session.
  void update();
  // The fill (and the dark title over it) h points high.
  void updaterender(double h);

  double fillheight() const { return valueview_->frame().size.height; }
  tarvo::Label* titleofflabel() const { return titleofflabel_.get(); }
  tarvo::Label* titleonlabel() const { return titleonlabel_.get(); }

 private:
  void tap(tarvo::GestureRecognizer& g);
  std::shared_ptr<tarvo::Label> titlelabel(const tarvo::Color& textcolor) const;

  std::shared_ptr<tarvo::Label> titleofflabel_;
  std::shared_ptr<tarvo::View> valueview_;
  std::shared_ptr<tarvo::View> titleonview_;
  std::shared_ptr<tarvo::Label> titleonlabel_;
};
