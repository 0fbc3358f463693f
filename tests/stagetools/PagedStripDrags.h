// Slow drags that end still on a paged strip (the kits popup's strips, the
// kit-set strip, the custom-scale pickers): a finger goes down near one end
// of the strip (a quarter of its width in, clear of buttons at its ends),
// moves sideways at 120 points a second, rests 0.3 s and lifts.
// The strip must settle on the row nearest to where it was let go, and its
// owner must take that row, whatever the distance.
#pragma once

#include <cmath>
#include <functional>

#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

namespace pageddrags {

// How far the content is dragged, in rows (positive: on to later rows), and
// the row it settles on when it starts on kStartRow.
struct SlowDrag {
  double rows;
  int settles;
};
constexpr int kStartRow = 3;
constexpr SlowDrag kSlowDrags[] = {{0.3, 3},  {-0.3, 3}, {0.6, 4},  {-0.6, 2}, {1.0, 4},
                                   {-1.0, 2}, {1.4, 4},  {-1.4, 2}, {1.7, 5},  {-1.7, 1}};

// Drags the strip by `rows` of its width and lets it settle.
inline void slowdrag(tarvo::Window& window, const std::function<void(double)>& advance,
                     const tarvo::ScrollView& strip, double rows) {
  const tarvo::Rect r = strip.convertRectTo(strip.bounds(), nullptr);
  const double travel = -rows * strip.bounds().size.width;  // the finger moves against the content
  const double inset = r.size.width / 4;
  const tarvo::Point start{travel < 0 ? r.maxX() - inset : r.minX() + inset, r.midY()};
  constexpr double kSpeed = 120, kFrame = 1.0 / 60;
  const int steps = int(std::ceil(std::abs(travel) / kSpeed / kFrame));
  window.touchBegan(1, start);
  for (int i = 1; i <= steps; ++i) {
    advance(kFrame);
    window.touchMoved(1, {start.x + travel * i / steps, start.y});
  }
  advance(0.3);
  window.touchEnded(1, {start.x + travel, start.y});
  advance(1.0);
}

}  // namespace pageddrags
