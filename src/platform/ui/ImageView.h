// A view showing one picture through its layer's contents: scaled to fill
// (default), fitted with its aspect, or centred at its natural size. A view
// made from a picture takes the picture's size in points. No picture: empty.
#pragma once

#include <string>

#include "platform/ui/View.h"

namespace tarvo {

enum class ContentMode { ScaleToFill, ScaleAspectFit, Center };

class ImageView : public View {
 public:
  ImageView() { setUserInteractionEnabled(false); }
  explicit ImageView(ImageRef image);
  explicit ImageView(const Rect& frame) : View(frame) { setUserInteractionEnabled(false); }

  const ImageRef& image() const { return image_; }
  void setImage(ImageRef image);
  // Bundle picture by name (nullptr image when missing).
  void setImageNamed(const std::string& name);
  const ImageRef& highlightedImage() const { return highlightedImage_; }
  void setHighlightedImage(ImageRef image);
  bool isHighlighted() const { return highlighted_; }
  void setHighlighted(bool h);
  ContentMode contentMode() const { return mode_; }
  void setContentMode(ContentMode m);
  // The picture's natural size in points (0 x 0 without one).
  Size sizeThatFits() const { return image_ ? image_->size() : Size{}; }

 private:
  void update();
  ImageRef image_, highlightedImage_;
  bool highlighted_ = false;
  ContentMode mode_ = ContentMode::ScaleToFill;
};

}  // namespace tarvo
