// Block animations over layer properties. Interpolation: positions, rects and
// colours linearly; transforms by decomposing into scale, rotation and
// translation (so a rotation turns rather than shears). Curves are the
// platform's cubic Béziers: ease-in (0.42, 0, 1, 1), ease-out (0, 0, 0.58, 1),
// ease-in-out (0.42, 0, 0.58, 1), solved for x by Newton's method.
#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

namespace tarvo {
namespace {

// One coordinate of a cubic running from 0 to 1, with p1 and p2 as its inner control values.
double bezier(double p1, double p2, double t) {
  double u = 1 - t;
  return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
}

// Finds the t whose x coordinate is the given x, then returns y there. It starts from t = x and
// takes at most eight steps.
double cubicEase(double x1, double y1, double x2, double y2, double x) {
  double t = x;
  for (int i = 0; i < 8; ++i) {
    double fx = bezier(x1, x2, t) - x;
    double u = 1 - t;
    double dx = 3 * u * u * x1 + 6 * u * t * (x2 - x1) + 3 * t * t * (1 - x2);
    // The slope is zero at the start of ease-out and the end of ease-in. Stopping there avoids
    // dividing by zero, and t is already exact.
    if (std::fabs(dx) < 1e-9) break;
    t = std::clamp(t - fx / dx, 0.0, 1.0);
  }
  return bezier(y1, y2, t);
}

double lerp(double a, double b, double t) {
  return a + (b - a) * t;
}

struct Decomposed {
  double sx, sy, angle, tx, ty;
};

Decomposed decompose(const AffineTransform& m) {
  double sx = std::hypot(m.a, m.b);
  double angle = std::atan2(m.b, m.a);
  // Dividing the determinant by sx keeps its sign, so a mirrored matrix gets a negative sy: a =
  // -1, d = 1 gives sx 1, angle pi, sy -1. Shear is not kept.
  double sy = sx != 0 ? m.determinant() / sx : std::hypot(m.c, m.d);
  return {sx, sy, angle, m.tx, m.ty};
}

AffineTransform lerpTransform(const AffineTransform& a, const AffineTransform& b, double t) {
  Decomposed da = decompose(a), db = decompose(b);
  // Takes the shorter way round: from 170 to -170 degrees the difference is -340, which becomes
  // +20.
  double d = db.angle - da.angle;
  while (d > M_PI) d -= 2 * M_PI;
  while (d < -M_PI) d += 2 * M_PI;
  AffineTransform r =
      AffineTransform::concat(AffineTransform::scale(lerp(da.sx, db.sx, t), lerp(da.sy, db.sy, t)),
                              AffineTransform::rotation(da.angle + d * t));
  r.tx = lerp(da.tx, db.tx, t);
  r.ty = lerp(da.ty, db.ty, t);
  return r;
}

}  // namespace

Animator& Animator::shared() {
  static Animator a;
  return a;
}

double Animator::curveValue(AnimationCurve c, double t) {
  t = std::clamp(t, 0.0, 1.0);
  switch (c) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return cubicEase(0.42, 0, 1, 1, t);
    case AnimationCurve::EaseOut: return cubicEase(0, 0, 0.58, 1, t);
    case AnimationCurve::EaseInOut: return cubicEase(0.42, 0, 0.58, 1, t);
  }
  return t;
}

// Runs the changes at once while layerWillChange records old values in the top capture, then turns
// each record into an Anim. Captures form a stack, so a nested call collects its own changes.
void Animator::animate(const AnimationOptions& options, const std::function<void()>& changes,
                       Completion completion) {
  auto block = std::make_shared<Block>();
  block->id = nextBlock_++;
  block->options = options;
  block->completion = std::move(completion);
  captures_.push_back({block, {}});
  if (changes) changes();
  Capture cap = std::move(captures_.back());
  captures_.pop_back();

  for (auto& [weak, change] : cap.changes) {
    auto layer = weak.lock();
    if (!layer) continue;
    Layer::Property prop = change.first;
    // A running animation of the same property is replaced.
    for (size_t i = 0; i < anims_.size();) {
      if (anims_[i].key == layer.get() && anims_[i].prop == prop) {
        // Copied before the erase, because endAnim still needs its layer and block.
        Anim old = anims_[i];
        anims_.erase(anims_.begin() + static_cast<long>(i));
        endAnim(old, false);
      } else {
        ++i;
      }
    }
    // With neither duration nor delay the model value shows at once. A zero duration with a delay
    // still makes an Anim, which holds the old value and then jumps.
    if (options.duration <= 0 && options.delay <= 0) {
      layer->clearPresentationValue(prop);
      continue;
    }
    Anim a{layer, layer.get(), prop, change.second, now_ + std::max(0.0, options.delay), block};
    // The model already has the target, so the starting value must be put back or the target would
    // show until the next advance.
    layer->setPresentationValue(prop, change.second);
    anims_.push_back(a);
    ++block->pending;
  }
  // Nothing is left to wait for, so the block is queued here; its completion still runs from
  // advance, with finished true.
  if (block->pending == 0) {
    block->done = true;
    completed_.push_back(block);
  }
}

void Animator::performWithoutAnimation(const std::function<void()>& changes) {
  // Restoring the previous value rather than false lets these calls nest.
  bool was = suppressed_;
  suppressed_ = true;
  if (changes) changes();
  suppressed_ = was;
}

void Animator::layerWillChange(Layer& layer, Layer::Property p) {
  if (captures_.empty() || suppressed_) return;
  auto& changes = captures_.back().changes;
  for (auto& c : changes)
    if (c.first.lock().get() == &layer && c.second.first == p) return;  // first value wins
  // The starting value is what is on screen, so replacing an animation midway causes no jump. The
  // weak pointer does not keep the layer alive.
  changes.push_back({layer.weak_from_this(), {p, layer.presentation()}});
}

void Animator::apply(Anim& a, double t) {
  auto layer = a.layer.lock();
  if (!layer) return;
  // The target is read afresh each frame, so a model change made outside a block redirects a
  // running animation.
  const Layer::State& to = layer->model();
  double k = curveValue(a.block->options.curve, t);
  // Only the member matching prop is filled in; the others keep their defaults.
  Layer::State s;
  switch (a.prop) {
    case Layer::Property::Position:
      s.position = {lerp(a.from.position.x, to.position.x, k), lerp(a.from.position.y, to.position.y, k)};
      break;
    case Layer::Property::Bounds:
      s.bounds = {lerp(a.from.bounds.origin.x, to.bounds.origin.x, k),
                  lerp(a.from.bounds.origin.y, to.bounds.origin.y, k),
                  lerp(a.from.bounds.size.width, to.bounds.size.width, k),
                  lerp(a.from.bounds.size.height, to.bounds.size.height, k)};
      break;
    case Layer::Property::Transform: s.transform = lerpTransform(a.from.transform, to.transform, k); break;
    case Layer::Property::Opacity: s.opacity = lerp(a.from.opacity, to.opacity, k); break;
    case Layer::Property::Background:
      s.background = {
          lerp(a.from.background.r, to.background.r, k), lerp(a.from.background.g, to.background.g, k),
          lerp(a.from.background.b, to.background.b, k), lerp(a.from.background.a, to.background.a, k)};
      break;
  }
  layer->setPresentationValue(a.prop, s);
}

// Expects an Anim already taken out of anims_. One unfinished animation marks its whole block
// unfinished, and the block is queued when its last animation ends.
void Animator::endAnim(Anim& a, bool finished) {
  if (auto layer = a.layer.lock()) layer->clearPresentationValue(a.prop);
  if (!finished) a.block->finished = false;
  if (--a.block->pending == 0 && !a.block->done) {
    a.block->done = true;
    completed_.push_back(a.block);
  }
}

void Animator::advance(double dt) {
  if (dt > 0) now_ += dt;
  // An erase moves the next animation into slot i, so i advances only when nothing was removed.
  for (size_t i = 0; i < anims_.size();) {
    Anim& a = anims_[i];
    if (a.layer.expired()) {
      Anim gone = a;
      anims_.erase(anims_.begin() + static_cast<long>(i));
      endAnim(gone, false);
      continue;
    }
    double dur = a.block->options.duration;
    // Progress is 0 during the delay: with start 1.0 and duration 0.2, time 1.05 gives 0.25. A
    // zero duration is complete as soon as its start is reached.
    double t = now_ < a.start ? 0 : (dur > 0 ? (now_ - a.start) / dur : 1);
    if (t >= 1) {
      Anim doneAnim = a;
      anims_.erase(anims_.begin() + static_cast<long>(i));
      endAnim(doneAnim, true);
      continue;
    }
    apply(a, t);
    ++i;
  }
  // Completions may start new animations or finish more blocks: drain in order.
  while (!completed_.empty()) {
    auto block = completed_.front();
    // Taken off the queue before the call, since the completion may append to it. An instant block
    // started there completes within this same advance.
    completed_.erase(completed_.begin());
    if (block->completion) block->completion(block->finished);
  }
  // Works from a copy of the ids because tickers may add or remove others. One removed earlier in
  // the pass is skipped, and one added now waits for the next advance.
  std::vector<TickerId> ids;
  for (auto& [id, fn] : tickers_) ids.push_back(id);
  for (TickerId id : ids) {
    auto it = tickers_.find(id);
    if (it == tickers_.end()) continue;
    auto fn = it->second.fn;  // the ticker may remove itself
    fn(now_, dt);
  }
}

Animator::TickerId Animator::addTicker(std::function<void(double, double)> fn, bool keepsFramesRunning) {
  TickerId id = nextTicker_++;
  tickers_[id] = Ticker{std::move(fn), keepsFramesRunning};
  return id;
}

// An animation still in its delay counts too, since only advance can bring it to its start.
bool Animator::wantsFrames() const {
  if (!anims_.empty() || !completed_.empty()) return true;
  return std::any_of(tickers_.begin(), tickers_.end(),
                     [](const auto& t) { return t.second.keepsFramesRunning; });
}

void Animator::removeTicker(TickerId id) {
  tickers_.erase(id);
}

void Animator::removeAnimations(const Layer& layer) {
  for (size_t i = 0; i < anims_.size();) {
    if (anims_[i].key == &layer) {
      Anim a = anims_[i];
      anims_.erase(anims_.begin() + static_cast<long>(i));
      endAnim(a, false);
    } else {
      ++i;
    }
  }
}

bool Animator::isAnimating(const Layer& layer) const {
  // Also true while an animation is waiting out its delay.
  return std::any_of(anims_.begin(), anims_.end(), [&](const Anim& a) { return a.key == &layer; });
}

// Each name appears once, in the order of the running animations; unnamed blocks share one empty
// entry.
std::vector<std::string> Animator::runningBlockNames() const {
  std::vector<std::string> names;
  for (auto& a : anims_)
    if (std::find(names.begin(), names.end(), a.block->options.name) == names.end())
      names.push_back(a.block->options.name);
  return names;
}

// Drops everything without calling completions. Presentation values are cleared first, or layers
// would stay stuck midway. The id counters go on, so an old ticker id never matches a new ticker.
void Animator::resetForTests() {
  for (auto& a : anims_)
    if (auto l = a.layer.lock()) l->clearPresentationValue(a.prop);
  anims_.clear();
  completed_.clear();
  captures_.clear();
  tickers_.clear();
  suppressed_ = false;
  now_ = 0;
}

}  // namespace tarvo
