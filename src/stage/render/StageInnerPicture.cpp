// StageInnerPicture: pulses are Animator blocks on the layer's transform; a
// turn is an Animator ticker that sets the rotation from the time elapsed since
// the turn started, so it never drifts and costs one multiply per frame.
#include "stage/render/StageInnerPicture.h"

#include <cmath>

using tarvo::AffineTransform;
using tarvo::Animator;

StageInnerPicture::StageInnerPicture(double size) : size_(size), layer_(tarvo::Layer::create()) {
  layer_->setBounds(tarvo::Rect(0, 0, size, size));
  layer_->setPosition(tarvo::Point(size / 2, size / 2));
}

StageInnerPicture::~StageInnerPicture() {
  stopturning();
}

void StageInnerPicture::pulse(double scale, double duration) {
  Animator& a = Animator::shared();
  a.performWithoutAnimation([&] { layer_->setTransform(AffineTransform::scale(scale, scale)); });
  a.animate(tarvo::AnimationOptions{duration, 0, tarvo::AnimationCurve::EaseOut, "pulse"},
            [&] { layer_->setTransform(AffineTransform::identity()); });
}

void StageInnerPicture::startturning(double fullangle, double period) {
  stopturning();
  if (!(period > 0) || !std::isfinite(period) || !std::isfinite(fullangle)) return;
  const double start = Animator::shared().now();
  ticker_ = Animator::shared().addTicker([this, start, fullangle, period](double now, double) {
    const double phase = std::fmod(now - start, period) / period;
    setrotation(fullangle * phase);
  });
}

void StageInnerPicture::stopturning() {
  if (ticker_ == 0) return;
  Animator::shared().removeTicker(ticker_);
  ticker_ = 0;
  setrotation(0);
}

void StageInnerPicture::setrotation(double a) {
  rotation_ = a;
  Animator::shared().performWithoutAnimation([&] { layer_->setTransform(AffineTransform::rotation(a)); });
}
