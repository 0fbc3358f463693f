// Image view: shows the highlighted picture while highlighted, if it has one.
#include "platform/ui/ImageView.h"

namespace tarvo {

ImageView::ImageView(ImageRef image) {
  setUserInteractionEnabled(false);
  // The size is read before the move below empties `image`; a null image leaves the frame
  // untouched.
  if (image) setFrame({0, 0, image->size().width, image->size().height});
  setImage(std::move(image));
}

// Swapping the picture keeps the current frame; only the constructor sizes the view to it.
void ImageView::setImage(ImageRef image) {
  image_ = std::move(image);
  update();
}

void ImageView::setImageNamed(const std::string& name) {
  setImage(Image::named(name));
}

void ImageView::setHighlightedImage(ImageRef image) {
  highlightedImage_ = std::move(image);
  update();
}

void ImageView::setHighlighted(bool h) {
  highlighted_ = h;
  update();
}

void ImageView::setContentMode(ContentMode m) {
  mode_ = m;
  // The contents stay the same, so update() is not needed here.
  layer().setContentsGravity(m == ContentMode::ScaleToFill      ? Layer::Gravity::Resize
                             : m == ContentMode::ScaleAspectFit ? Layer::Gravity::ResizeAspect
                                                                : Layer::Gravity::Center);
}

void ImageView::update() {
  // Highlighted without a highlighted picture falls back to `image_`, which may itself be null.
  layer().setContents(highlighted_ && highlightedImage_ ? highlightedImage_ : image_);
}

}  // namespace tarvo
