/*
 * Holds the tutorial's demonstrations as data: small builders fill touch cycles and rows, build()
 * lists the rows in tutorial order, and demorow() finds one by its step and substep. Both numbers
 * count from 0, so the row for 2.1 is (1, 0). Hand images carry over from row to row, which is why
 * some rows begin by setting alphas that undo what an earlier row showed.
 */
#include "tutorial/demonstrations/DemoTables.h"

#include <tuple>

using tarvo::AnimationCurve;

namespace {

constexpr AnimationCurve In = AnimationCurve::EaseIn, Out = AnimationCurve::EaseOut;

DemoPoint at(double x, double y) {
  return {x, y};
}
DemoPoint plain(double x, double y) {
  // Sets the third field, which at() leaves at its default.
  return {x, y, true};
}
// A palette button on the phone: x from W - gap.
DemoPoint right(double x, double y) {
  return {x, y, true, true};
}

// The base of the other cycles: whatever is not set here or by the caller keeps the TouchCycle
// default.
TouchCycle one(DemoPoint start, std::vector<DemoMove> moves = {}) {
  TouchCycle t;
  t.start = start;
  t.moves = std::move(moves);
  return t;
}
// The long drags: lift 30, appear 0.5 after 0.8, vanish 0.1 later.
TouchCycle drag(HandImage hand, HandImage touch, DemoPoint from, DemoPoint to, double duration,
                AnimationCurve curve, bool opaque) {
  TouchCycle t = one(from, {{to, duration, curve}});
  t.hand = hand;
  t.touch = touch;
  t.lift = 30;
  t.appear = 0.5;
  t.opaque = opaque;
  t.vanishdelay = 0.1;
  return t;
}
TouchCycle taps(double appeardelay) {
  TouchCycle t = one(at(350, 350));
  t.appeardelay = appeardelay;
  t.taps = true;
  return t;
}
RingSpot palettering(double tabletx, double tablety, double phoney) {
  // Tablet and phone spots are given separately. The phone x is always a gap of 18 from the right
  // edge, so a 568-wide screen puts it at 550.
  return {plain(tabletx, tablety), right(18, phoney), 0};
}

DemoRow row(int step, int substep, DemoRow::Kind kind) {
  DemoRow r;
  r.step = step;
  r.substep = substep;
  r.kind = kind;
  return r;
}
DemoRow touchrow(int step, int substep, TouchCycle t) {
  DemoRow r = row(step, substep, DemoRow::Touch);
  r.touch = std::move(t);
  return r;
}
DemoRow toolrow(int step, int substep, ToolRule tool, TouchCycle t, RingSpot ring) {
  DemoRow r = row(step, substep, DemoRow::ToolChoice);
  r.tool = tool;
  r.touch = std::move(t);
  r.ring = ring;
  return r;
}
DemoRow ringrow(int step, int substep, RingSpot ring) {
  DemoRow r = row(step, substep, DemoRow::PureRing);
  r.ring = ring;
  return r;
}
DemoRow pinchrow(int substep, HandImage from, HandImage to) {
  // The step is fixed at 0, so this builder serves the first step only.
  DemoRow r = row(0, substep, DemoRow::Pinch);
  r.pinchfrom = from;
  r.pinchto = to;
  return r;
}

// Pairs of image and alpha. This set brings back the one-finger hand and hides the two-finger one.
const std::vector<std::pair<HandImage, double>> kOneHand = {
    {HandImage::Two, 0}, {HandImage::TwoTouch, 0}, {HandImage::One, 1}, {HandImage::OneTouch, 1}};
const std::vector<std::pair<HandImage, double>> kThreeHand = {
    {HandImage::Three, 1}, {HandImage::ThreeTouch, 1}, {HandImage::One, 0}, {HandImage::OneTouch, 0}};

std::vector<DemoRow> build() {
  using H = HandImage;
  std::vector<DemoRow> rows;
  // Step 1.
  {
    DemoRow r = touchrow(0, 0, drag(H::One, H::OneTouch, at(312, 550), at(712, 550), 1.4, In, false));
    r.startalphas = {{H::One, 1}};
    rows.push_back(r);
  }
  rows.push_back(toolrow(0, 1, {ToolRule::PlacingIsNot, 10}, taps(0.4), palettering(1000, 284, 142)));
  {
    TouchCycle t = one(at(350, 350), {{at(600, 350), 0.7, In}});
    t.opaque = true;
    rows.push_back(touchrow(0, 2, t));
  }
  {
    // A zigzag of four strokes between x 350 and 700, each ending 50 lower than the one before, 4
    // x 0.5 = 2 seconds in all.
    TouchCycle t = one(at(350, 350), {{at(700, 400), 0.5, Out},
                                      {at(350, 450), 0.5, Out},
                                      {at(700, 500), 0.5, Out},
                                      {at(350, 550), 0.5, Out}});
    t.unguardedmoves = true;
    rows.push_back(toolrow(0, 3, {ToolRule::EraserOn, 0}, t, palettering(1000, 184, 68)));
  }
  rows.push_back(ringrow(0, 4, {plain(804, 25), plain(463, 19), 64}));
  {
    TouchCycle t = drag(H::Two, H::TwoTouch, at(412, 384), at(612, 384), 1.0, Out, true);
    // Replaces the release values that drag() left at their defaults.
    t.release = 1.0;
    t.releasecurve = In;
    DemoRow r = touchrow(0, 5, t);
    r.hidehandfirst = false;
    r.ringofffirst = true;
    // Shows the two-finger hand and clears the one-finger images that the earlier rows used.
    r.startalphas = {{H::Two, 1}, {H::One, 0}, {H::OneTouch, 0}};
    rows.push_back(r);
  }
  // The two pinches mirror each other: the second starts in the pose where the first ended.
  rows.push_back(pinchrow(6, H::PinchOut, H::PinchIn));
  rows.push_back(pinchrow(7, H::PinchIn, H::PinchOut));

  // Step 2: 2.1 first undoes step 1's pinch poses.
  {
    DemoRow r = toolrow(1, 0, {ToolRule::PlacingIs, 1}, one(at(350, 350)), palettering(1000, 334, 179));
    r.startalphas = {{H::PinchIn, 0}, {H::PinchOut, 0}, {H::One, 1}, {H::OneTouch, 1}};
    rows.push_back(r);
  }
  // Continues a regular pattern: from one tool to the next the touch moves 200 to the right, and
  // the ring 50 down on the tablet (334, 384, 434) and 37 on the phone (179, 216, 253).
  rows.push_back(toolrow(1, 1, {ToolRule::PlacingIs, 2}, one(at(550, 350)), palettering(1000, 384, 216)));
  rows.push_back(toolrow(1, 2, {ToolRule::PlacingIs, 3}, one(at(750, 350)), palettering(1000, 434, 253)));
  {
    // Leftwards across the kit-set strip, clear of the arrows at its ends.
    DemoPoint from = at(0.8, 0), to = at(0.2, 0);
    // Both ends need the flag, since 0.8 and 0.2 are not on the scale of the coordinates in the
    // other rows.
    from.onkitsets = to.onkitsets = true;
    TouchCycle t = one(from, {{to, 0.4, In}});
    t.opaque = true;
    rows.push_back(touchrow(1, 3, t));
  }
  rows.push_back(toolrow(1, 4, {ToolRule::PlacingIs, 0}, taps(0.4), palettering(1000, 284, 142)));
  rows.push_back(ringrow(1, 5, {plain(647, 25), plain(347, 19), 60}));
  rows.push_back(ringrow(1, 6, {plain(697, 25), plain(384, 19), 64}));

  // Step 3.
  {
    TouchCycle t = drag(H::One, H::OneTouch, at(312, 300), at(712, 300), 1.4, In, true);
    rows.push_back(toolrow(2, 0, {ToolRule::PlacingIs, 10}, t, palettering(1000, 234, 105)));
  }
  // Makes rows (2, 1) and (2, 2) for tools 0 and 2. Their ring spots repeat those of the same
  // tools in step 2, so moving a palette button means changing both places.
  for (auto [substep, tool, x, ringy, phoney] :
       {std::tuple{1, 0, 400.0, 284.0, 142.0}, std::tuple{2, 2, 600.0, 384.0, 216.0}}) {
    TouchCycle t = one(at(x, 500));
    t.dragged = at(512, 300);
    // The same number as in the row's tool rule, so the two must change together.
    t.draggedshape = tool;
    rows.push_back(toolrow(2, substep, {ToolRule::PlacingIs, tool}, t, palettering(1000, ringy, phoney)));
  }
  {
    DemoRow r = touchrow(2, 3, drag(H::Three, H::ThreeTouch, at(712, 384), at(312, 384), 1.4, In, true));
    r.startalphas = kThreeHand;
    rows.push_back(r);
    // The same swipe backwards. Reusing r is fine because push_back stored a copy of the first
    // row.
    r = touchrow(2, 4, drag(H::Three, H::ThreeTouch, at(312, 384), at(712, 384), 1.4, In, true));
    r.startalphas = kThreeHand;
    rows.push_back(r);
  }
  {
    DemoRow r = row(2, 5, DemoRow::ResetOnly);
    // Swaps the three-finger hand for the one-finger hand before the rows that follow.
    r.startalphas = {{H::Three, 0}, {H::ThreeTouch, 0}, {H::One, 1}, {H::OneTouch, 1}};
    rows.push_back(r);
  }
  rows.push_back(ringrow(2, 6, {plain(400, 743), plain(207, 301), 0}));
  rows.push_back(ringrow(2, 7, {plain(630, 743), plain(351, 301), 0}));
  rows.push_back(ringrow(2, 8, {plain(710, 743), plain(409, 301), 0}));

  // Step 4.
  {
    // On the phone this ring has y 105, like tool 10 in row (2, 0), while the tablet spots differ
    // (484 and 234), so one cannot be derived from the other.
    DemoRow r = toolrow(3, 0, {ToolRule::PlacingIs, 20}, one(at(300, 400)), palettering(1000, 484, 105));
    r.palette = true;
    rows.push_back(r);
  }
  rows.push_back(row(3, 1, DemoRow::GridRing));
  {
    DemoRow r = row(3, 2, DemoRow::TouchLatch);
    r.hidehandfirst = false;
    r.touch = one(at(300, 400));
    // A second complete cycle, with its own hand, lift and alphas, next to the ordinary one in
    // r.touch.
    r.latched = one(at(700, 200));
    r.latched.hand = H::Two;
    r.latched.touch = H::TwoTouch;
    r.latched.lift = 30;
    r.latched.vanishlift = 15;
    r.latchedalphas = {{H::Two, 1}, {H::TwoTouch, 1}, {H::One, 0}, {H::OneTouch, 0}};
    rows.push_back(r);
  }
  {
    DemoRow r = toolrow(3, 3, {ToolRule::PlacingIs, 22}, one(at(850, 500)), palettering(1000, 534, 142));
    r.palette = true;
    // Needed because the latched cycle of the row before may have left the two-finger hand
    // showing.
    r.handalphas = kOneHand;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace

const std::vector<DemoRow>& demorows() {
  // Built on the first call and never changed, so pointers from demorow() stay valid. build()
  // reads the alpha lists above, so it must not be reached from another file's static
  // initialisation.
  static const std::vector<DemoRow> rows = build();
  return rows;
}

const DemoRow* demorow(int step, int substep) {
  // Returns the first match, so each pair of step and substep should occur once. A pair not in the
  // table, such as (3, 4), gives null.
  for (const DemoRow& r : demorows())
    if (r.step == step && r.substep == substep) return &r;
  return nullptr;
}
