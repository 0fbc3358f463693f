/*
 * Plays looping view animations for a tutorial substep: run looks up the row, sets a start state
 * without animation, builds a chain of segments and hands it to start. play animates one segment,
 * and its completion ends the chain, plays the next segment or, after the last one, calls run
 * again, so the app's state is read anew at each loop. generation_ ties them together: run raises
 * it, and a chain carrying an older number stops at its next completion.
 */
#include "tutorial/demonstrations/HandDemonstrations.h"

using tarvo::AffineTransform;
using tarvo::AnimationCurve;
using tarvo::AnimationOptions;
using tarvo::Animator;
using tarvo::Point;

namespace {

constexpr double kRingAlpha = 0.8, kHandAlpha = 0.5;

AnimationOptions easeout(double duration, double delay = 0) {
  return AnimationOptions{duration, delay, AnimationCurve::EaseOut, "tutorialhand"};
}

void atonce(const std::function<void()>& changes) {
  Animator::shared().performWithoutAnimation(changes);
}

// The palette swipe of the phone: up the palette from its lower half to its first page's top.
TouchCycle paletteswipe() {
  TouchCycle t;
  t.start = {10, 290, true, true};
  t.moves = {{{10, 142, true, true}, 0.5, AnimationCurve::EaseOut}};
  return t;
}

}  // namespace

HandDemonstrations::HandDemonstrations(HandOverlay& overlay, DemoWorld& world)
    : overlay_(overlay), world_(world) {}

HandDemonstrations::~HandDemonstrations() {
  *alive_ = false;
}

AffineTransform HandDemonstrations::lift(double d) const {
  return AffineTransform::translation(0, d * overlay_.stageratio());
}

Point HandDemonstrations::handpoint(const DemoPoint& p) const {
  const double k = overlay_.stageratio();
  // fromright is tested first, so a point that sets plain as well, as the palette swipe's do,
  // still counts from the right edge. Without flags the stage ratio applies: at 0.5, {412, 384}
  // becomes (206, 192).
  if (p.fromright) return {world_.screenwidth() - overlay_.gap() - p.x, p.y};
  if (p.plain) return {p.x, p.y};
  if (p.onkitsets) {
    const tarvo::Rect r = world_.kitsetstrip();
    // The strip comes in window points and the hand's centre lies in its superview's space, hence
    // the conversion; without a superview the window point is used as it is.
    const Point q{r.minX() + p.x * r.size.width, r.midY()};
    const tarvo::View* overlay = overlay_.handview().superview();
    return overlay ? overlay->convertPointFrom(q, nullptr) : q;
  }
  return {p.x * k, p.y * k};
}

Point HandDemonstrations::ringpoint(const RingSpot& r) const {
  const DemoPoint& p = world_.plateform() == 0 ? r.tablet : r.phone;
  if (p.fromright) return {world_.screenwidth() - overlay_.gap() - p.x, p.y};
  return {p.x, p.y};
}

bool HandDemonstrations::toolchosen(const ToolRule& rule) const {
  switch (rule.kind) {
    case ToolRule::PlacingIs: return world_.placingtool() == rule.code;
    case ToolRule::PlacingIsNot: return world_.placingtool() != rule.code;
    case ToolRule::EraserOn: return world_.eraser();
  }
  return false;
}

void HandDemonstrations::setalphas(const std::vector<std::pair<HandImage, double>>& alphas) {
  atonce([&] {
    for (const auto& [image, alpha] : alphas) overlay_.handimage(image).setAlpha(alpha);
  });
}

void HandDemonstrations::ringoff() {
  atonce([&] {
    overlay_.highlightimgview().setAlpha(0);
    // placering sets only alpha and centre, so a scale left by a stopped ring cycle is cleared
    // here.
    overlay_.highlightimgview().setTransform(AffineTransform::identity());
  });
}

void HandDemonstrations::placering(const RingSpot& spot, bool iphonexoffset) {
  Point q = ringpoint(spot);
  if (iphonexoffset && world_.isiPhoneX()) q.x += spot.iphonexoffset;
  atonce([&] {
    overlay_.highlightimgview().setAlpha(kRingAlpha);
    overlay_.highlightimgview().setCenter(q);
  });
}

// Applies the start state while building, so the chain must be started right after. With the
// default times and no moves a run takes 0.8 + 0.3 to appear, 0.2 + 0.2 to press, 0.15 to release
// and 0.5 to vanish: 2.15 seconds.
HandDemonstrations::Chain HandDemonstrations::touchcycle(const TouchCycle& t, Point start) {
  tarvo::View& hand = overlay_.handview();
  tarvo::View& h = overlay_.handimage(t.hand);
  tarvo::View& m = overlay_.handimage(t.touch);
  const AffineTransform shifted = lift(t.lift);
  const AffineTransform vanished = lift(t.vanishlift >= 0 ? t.vanishlift : t.lift);
  atonce([&] {
    hand.setAlpha(0);
    hand.setCenter(start);
    h.setTransform(shifted);
    m.setAlpha(0);
    m.setTransform(AffineTransform::scale(0.25, 0.25));
  });
  // The segments run after this call has returned, so they capture pointers and values by copy; t
  // itself may be a temporary, as with paletteswipe.
  tarvo::View *hp = &hand, *hh = &h, *mm = &m;
  const bool opaque = t.opaque;
  Chain c;
  c.push_back({easeout(t.appear, t.appeardelay), [hp, hh] {
                 hp->setAlpha(kHandAlpha);
                 hh->setTransform(AffineTransform::identity());
               }});
  c.push_back({easeout(0.2), [mm] { mm->setTransform(AffineTransform::scale(1.5, 1.5)); },
               [mm, hh, opaque] {
                 mm->setAlpha(1);
                 if (opaque) hh->setAlpha(1);
               }});
  c.push_back({easeout(0.2), [mm] { mm->setTransform(AffineTransform::identity()); }});
  for (const DemoMove& mv : t.moves) {
    const Point to = handpoint(mv.to);
    c.push_back({AnimationOptions{mv.duration, 0, mv.curve, "tutorialhand"},
                 [hp, to] { hp->setCenter(to); },
                 {},
                 !t.unguardedmoves});
  }
  // Unguarded, a move or the release goes on even when the tutorial has left the substep. The
  // generation test still applies, and the vanish segment asks the guard again.
  c.push_back({AnimationOptions{t.release, 0, t.releasecurve, "tutorialhand"},
               [mm] { mm->setAlpha(0); },
               {},
               !t.unguardedmoves});
  c.push_back({easeout(0.5, t.vanishdelay), [hp, hh, vanished] {
                 hp->setAlpha(0);
                 hh->setTransform(vanished);
               }});
  // The moves' completions are the ones that skip the guard; the settle's asks it.
  return c;
}

HandDemonstrations::Chain HandDemonstrations::ringcycle(double base) {
  tarvo::View* ring = &overlay_.highlightimgview();
  const AffineTransform grown = AffineTransform::scale(1.5 * base, 1.5 * base);
  const AffineTransform rest = AffineTransform::scale(base, base);
  return {{easeout(0.4), [ring, grown] { ring->setTransform(grown); }},
          {easeout(0.8), [ring, rest] { ring->setTransform(rest); }}};
}

double HandDemonstrations::gridpitch() const {
  return world_.plateform() == 1 ? 23 : 34;
}

double HandDemonstrations::gridringscale() const {
  // The picture's stroke lies at 0.4 of its width from its centre, its
  // outer hairline at 0.485. With the stroke at 0.42 of the pitch a step's
  // mark (0.4 of the pitch wide) shows inside it, and grown 1.5 times the
  // ring ends short of the next step's mark.
  const double width = overlay_.highlightimgview().bounds().size.width;
  // For a ring 100 wide on the tablet: 0.42 * 34 / 40 = 0.357, which puts the stroke 14.3 points
  // from the centre. Grown, the outer hairline reaches 26 points, short of the next mark's edge at
  // 34 - 6.8 = 27.2.
  return width > 0 ? 0.42 * gridpitch() / (0.4 * width) : 1;
}

HandDemonstrations::Chain HandDemonstrations::pinchcycle(HandImage first, HandImage second) {
  tarvo::View* hand = &overlay_.handview();
  tarvo::View* a = &overlay_.handimage(first);
  tarvo::View* b = &overlay_.handimage(second);
  const Point center = handpoint({412, 384});
  atonce([&] {
    // The images share one hand container, so a two-hand image left showing by another row would
    // appear beside the pinch.
    overlay_.handimage(HandImage::Two).setAlpha(0);
    overlay_.handimage(HandImage::TwoTouch).setAlpha(0);
    a->setAlpha(1);
    b->setAlpha(0);
    hand->setAlpha(0);
    hand->setCenter(center);
  });
  return {{easeout(0.5, 0.8), [hand] { hand->setAlpha(kHandAlpha); }},
          {easeout(0.25, 0.4),
           [a, b] {
             a->setAlpha(0);
             b->setAlpha(1);
           }},
          {easeout(0.5, 0.8), [hand] { hand->setAlpha(0); }}};
}

void HandDemonstrations::start(const Chain& chain, int step, int substep, Ending ending) {
  if (chain.empty()) return;
  play(std::make_shared<const Chain>(chain), 0, generation_, step, substep,
       std::make_shared<const Ending>(std::move(ending)));
}

void HandDemonstrations::play(std::shared_ptr<const Chain> chain, size_t index, int generation, int step,
                              int substep, std::shared_ptr<const Ending> ending) {
  const Segment& s = (*chain)[index];
  if (s.before) atonce(s.before);
  std::weak_ptr<bool> alive = alive_;
  Animator::shared().animate(s.options, s.changes, [=, this](bool) {
    // The weak pointer expires with the engine and must be tested first, since generation_ and
    // everything after it are read through this.
    if (alive.expired() || generation != generation_) return;
    if ((*chain)[index].guarded && overlay_.doreturn(step, substep)) return;
    if (ending->endeach && ending->endeach()) return;
    if (index + 1 < chain->size()) {
      play(chain, index + 1, generation, step, substep, ending);
      return;
    }
    if (ending->replaywhile && !ending->replaywhile()) return;
    run(step, substep);
  });
}

void HandDemonstrations::run(int step, int substep) {
  const DemoRow* row = demorow(step, substep);
  if (!row) return;
  // Raised before a chain is built, so that start hands the new number on and older completions no
  // longer match. A substep without a row has returned above and leaves a running chain alone.
  ++generation_;
  ++runs_;
  lastrun_ = Animator::shared().now();
  tarvo::View& hand = overlay_.handview();
  if (row->hidehandfirst) atonce([&] { hand.setAlpha(0); });
  if (row->ringofffirst) ringoff();
  setalphas(row->startalphas);

  // The hand branch of a row: the ring goes out, the row's hand images show,
  // and the touch cycle starts at its point for this run.
  auto handbranch = [&](const TouchCycle& t, Ending ending) {
    if (row->ringoffforhand) ringoff();
    setalphas(row->handalphas);
    Point p0 = handpoint(t.start);
    if (t.draggedshape >= 0 && world_.dragging(t.draggedshape)) p0 = handpoint(t.dragged);
    // touchcount goes 0, 1, 2 and back to 0, which moves the tap by 0, 180 and 360 stage units,
    // one place per run.
    if (t.taps) p0.x += 180 * touchcount * overlay_.stageratio();
    const Chain c = touchcycle(t, p0);
    start(c, step, substep, std::move(ending));
    if (t.taps) touchcount = (touchcount + 1) % 3;
  };

  switch (row->kind) {
    // A plain touch row does not pass through handbranch, so taps, dragged, handalphas and
    // ringoffforhand have no effect on it.
    case DemoRow::Touch: start(touchcycle(row->touch, handpoint(row->touch.start)), step, substep); break;
    case DemoRow::PureRing:
      placering(row->ring, true);
      start(ringcycle(), step, substep);
      break;
    case DemoRow::ToolChoice:
      if (row->palette && world_.plateform() == 1 && !world_.currentshapesmore() && !world_.toolstouched()) {
        handbranch(paletteswipe(), {});
      } else if (toolchosen(row->tool) || world_.toolstouched()) {
        handbranch(row->touch, {});
      } else {
        placering(row->ring, false);
        const ToolRule rule = row->tool;
        // Once the tool is chosen the ring stops at the end of its loop. If tools were touched but
        // the rule does not hold, it replays, and run then takes the hand branch above.
        start(ringcycle(), step, substep, {{}, [this, rule] { return !toolchosen(rule); }});
      }
      break;
    case DemoRow::Pinch: start(pinchcycle(row->pinchfrom, row->pinchto), step, substep); break;
    case DemoRow::GridRing: {
      // A ring as large as a palette button's would lie over the steps on
      // either side and hide whether they are lit: this one fits one step.
      const double k = gridringscale();
      atonce([&] {
        overlay_.highlightimgview().setAlpha(kRingAlpha);
        overlay_.highlightimgview().setTransform(AffineTransform::scale(k, k));
      });
      updatepos();
      start(ringcycle(k), step, substep);
      break;
    }
    case DemoRow::ResetOnly: break;
    case DemoRow::TouchLatch:
      if (!world_.toolstouched()) {
        auto touched = [this] { return world_.toolstouched(); };
        // A touch ends this cycle at its next completion without a replay; the latched cycle plays
        // when run is next called.
        handbranch(row->touch, {touched, [touched] { return !touched(); }});
      } else {
        setalphas(row->latchedalphas);
        start(touchcycle(row->latched, handpoint(row->latched.start)), step, substep);
      }
      break;
  }
}

void HandDemonstrations::updatepos() {
  const int track = world_.selectedsourcetrack();
  if (track < 0) return;
  const bool phone = world_.plateform() == 1;
  const double w = gridpitch(), base = phone ? 117 : 263;
  // Step i lies at base - w + w * i: on the tablet step 0 is at 229 and step 3 at 331, on the
  // phone 94 and 163. With all 16 steps filled the loop finds nothing and the ring stays on step
  // 0.
  double x = base - w;
  for (int i = 0; i < 16; ++i)
    if (!world_.stepevent(i, track)) {
      x = base - w + w * i;
      break;
    }
  const Point q{x, phone ? 301.0 : 743.0};
  atonce([&] { overlay_.highlightimgview().setCenter(q); });
}
