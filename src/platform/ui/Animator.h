// View animations in the style of the platform's block animations: inside
// `animate(options, changes, completion)` every change of a layer's position,
// bounds, transform, opacity or background colour takes effect in the model at
// once (so reads answer the target) and is recorded; the presentation value then
// moves from where it was on screen to the target over the duration, after the
// delay, along the curve. A new animation of the same property of the same
// layer replaces the running one (whose block then completes with finished =
// false). Completions run from `advance`, in the order the blocks end; a block
// that changed nothing completes at the next advance.
//
// The Animator is also the UI clock: `advance(dt)` moves time, runs the
// animations, then the per-frame tickers (scroll deceleration, long presses).
// The run loop's frame observer calls it; tests call it by hand.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Layer.h"

namespace tarvo {

enum class AnimationCurve { EaseInOut, EaseIn, EaseOut, Linear };

struct AnimationOptions {
  double duration = 0.2;
  double delay = 0;
  AnimationCurve curve = AnimationCurve::EaseInOut;
  std::string name;

  // The interface's usual animation: ease-out, optionally named and delayed.
  static AnimationOptions easeOut(double duration, const std::string& name = {}, double delay = 0) {
    return AnimationOptions{duration, delay, AnimationCurve::EaseOut, name};
  }
};

class Animator {
 public:
  using Completion = std::function<void(bool finished)>;
  using TickerId = int;

  static Animator& shared();

  void animate(const AnimationOptions& options, const std::function<void()>& changes,
               Completion completion = {});
  void animate(double duration, const std::function<void()>& changes, Completion completion = {}) {
    animate(AnimationOptions{duration, 0, AnimationCurve::EaseInOut, {}}, changes, std::move(completion));
  }
  // Runs changes without animating them, even inside an animation block.
  void performWithoutAnimation(const std::function<void()>& changes);

  // Moves the clock by dt seconds: animations, completions, then tickers.
  void advance(double dt);
  double now() const { return now_; }

  // Per-frame callbacks (now, dt), run after the animations of each advance.
  // A ticker that only watches (keepsFramesRunning false) runs at the frames
  // that come anyway and does not keep an idle loop stepping frames.
  TickerId addTicker(std::function<void(double now, double dt)> fn, bool keepsFramesRunning = true);
  void removeTicker(TickerId id);
  // Animations, completions or tickers are waiting for the next advance.
  bool wantsFrames() const;

  // Stops the layer's animations (presentation jumps to the model); their
  // blocks complete with finished = false at the next advance.
  void removeAnimations(const Layer& layer);
  bool isAnimating(const Layer& layer) const;
  // Names of the blocks that are still running (a block's name is kept only
  // for inspection and logs).
  std::vector<std::string> runningBlockNames() const;
  size_t runningAnimationCount() const { return anims_.size(); }

  // Called by Layer before a model value changes.
  void layerWillChange(Layer& layer, Layer::Property p);

  void resetForTests();

  static double curveValue(AnimationCurve c, double t);

 private:
  struct Block {
    int id;
    AnimationOptions options;
    Completion completion;
    int pending = 0;
    bool finished = true;
    bool done = false;
  };
  struct Capture {
    std::shared_ptr<Block> block;
    std::vector<std::pair<std::weak_ptr<Layer>, std::pair<Layer::Property, Layer::State>>> changes;
  };
  struct Anim {
    std::weak_ptr<Layer> layer;
    const Layer* key;
    Layer::Property prop;
    Layer::State from;
    double start;
    std::shared_ptr<Block> block;
  };

  void apply(Anim& a, double t);
  void endAnim(Anim& a, bool finished);

  double now_ = 0;
  int nextBlock_ = 1;
  std::vector<Capture> captures_;
  bool suppressed_ = false;
  std::vector<Anim> anims_;
  std::vector<std::shared_ptr<Block>> completed_;  // waiting for their completion call
  struct Ticker {
    std::function<void(double, double)> fn;
    bool keepsFramesRunning = true;
  };
  std::map<TickerId, Ticker> tickers_;
  TickerId nextTicker_ = 1;
};

}  // namespace tarvo
