// A push button: a title label and a picture over an optional background
// picture, each chosen by state (normal, highlighted, selected; a state without
// its own falls back to normal). By default nothing dims while pressed.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace tarvo {

enum class ControlState { Normal, Highlighted, Selected };

class Button : public Control {
 public:
  Button();
  explicit Button(const Rect& frame);

  void setTitle(const std::string& title, ControlState s = ControlState::Normal);
  std::string title(ControlState s = ControlState::Normal) const;
  void setTitleColor(const Color& c, ControlState s = ControlState::Normal);
  void setImage(ImageRef img, ControlState s = ControlState::Normal);
  ImageRef image(ControlState s = ControlState::Normal) const;
  void setBackgroundImage(ImageRef img, ControlState s = ControlState::Normal);

  // The title lies between these margins of the button's left and right edges.
  void setTitleInsets(double left, double right);
  Label& titleLabel() const { return *title_; }
  ImageView& imageView() const { return *image_; }
  ControlState currentState() const;

  void setHighlighted(bool h) override;
  void setSelected(bool s) override;
  void setEnabled(bool e) override;
  void layoutSubviews() override;

 private:
  void update();
  std::shared_ptr<ImageView> background_, image_;
  std::shared_ptr<Label> title_;
  double titleLeft_ = 0, titleRight_ = 0;
  std::map<ControlState, std::string> titles_;
  std::map<ControlState, Color> colors_;
  std::map<ControlState, ImageRef> images_, backgrounds_;
};

}  // namespace tarvo
