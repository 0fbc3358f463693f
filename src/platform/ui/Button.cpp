// Button: children are built once; state changes swap the shown values.
#include "platform/ui/Button.h"

#include <algorithm>

namespace tarvo {

// Setters file a value under its control state in a map, and update() then picks the values for
// the current state and hands them to the three child views. The flag overrides call the Control
// version first, because update() reads the flags back through currentState(). Frames are handled
// apart, in layoutSubviews().
Button::Button() {
  background_ = std::make_shared<ImageView>();
  image_ = std::make_shared<ImageView>();
  image_->setContentMode(ContentMode::Center);
  title_ = std::make_shared<Label>();
  title_->setTextAlignment(TextAlignment::Center);
  title_->setTextColor(Color::white());
  addSubview(background_);
  addSubview(image_);
  addSubview(title_);
}

Button::Button(const Rect& frame) : Button() {
  setFrame(frame);
}

ControlState Button::currentState() const {
  // Highlight wins over selection, so a selected button shows its Highlighted values while
  // pressed.
  if (isHighlighted()) return ControlState::Highlighted;
  if (isSelected()) return ControlState::Selected;
  return ControlState::Normal;
}

template <class M>
static auto pick(const M& m, ControlState s) -> typename M::mapped_type {
  // An entry found for the state is used even when it is an empty string or a null image; only a
  // missing entry falls back to Normal.
  auto it = m.find(s);
  if (it != m.end()) return it->second;
  it = m.find(ControlState::Normal);
  return it != m.end() ? it->second : typename M::mapped_type{};
}

void Button::setTitle(const std::string& title, ControlState s) {
  titles_[s] = title;
  update();
}
std::string Button::title(ControlState s) const {
  return pick(titles_, s);
}
void Button::setTitleColor(const Color& c, ControlState s) {
  colors_[s] = c;
  update();
}
void Button::setImage(ImageRef img, ControlState s) {
  images_[s] = std::move(img);
  update();
}
ImageRef Button::image(ControlState s) const {
  return pick(images_, s);
}
void Button::setBackgroundImage(ImageRef img, ControlState s) {
  backgrounds_[s] = std::move(img);
  update();
}

void Button::setHighlighted(bool h) {
  Control::setHighlighted(h);
  update();
}
void Button::setSelected(bool s) {
  Control::setSelected(s);
  update();
}
void Button::setEnabled(bool e) {
  Control::setEnabled(e);
  update();
}

void Button::update() {
  ControlState s = currentState();
  title_->setText(pick(titles_, s));
  // With no colour for the state or for Normal, pick would return a default Color, whose alpha is
  // 0, and the title would vanish; the label keeps its present colour instead.
  if (colors_.count(s) || colors_.count(ControlState::Normal)) title_->setTextColor(pick(colors_, s));
  image_->setImage(pick(images_, s));
  background_->setImage(pick(backgrounds_, s));
}

void Button::layoutSubviews() {
  Rect b = bounds();
  background_->setFrame(b);
  image_->setFrame(b);
  // A width of 100 with insets 10 and 20 leaves a title 70 wide starting 10 in; insets wider than
  // the button give width 0, not a negative one.
  title_->setFrame({b.minX() + titleLeft_, b.minY(), std::max(0.0, b.size.width - titleLeft_ - titleRight_),
                    b.size.height});
}

void Button::setTitleInsets(double left, double right) {
  titleLeft_ = left;
  titleRight_ = right;
  layoutSubviews();
}

}  // namespace tarvo
