// DesktopFingers: extra fingers for multi-finger gestures on a desktop with
// only a mouse. The left button is the first finger. Modifier keys add more:
//  - Ctrl held when the left button goes down: a second finger goes down at
//    the point mirrored around the window centre and moves mirrored (pinch
//    zoom); with Ctrl+Shift a third finger also goes down at the centre and
//    stays there (speed swipe: drag sideways). All lift with the button.
//  - Ctrl pressed while the left button holds something: the first finger
//    stays where it is and the pointer moves freely; the right button is then
//    a second finger (press, drag, release), and Shift, pressed while the
//    right button is down, adds a third finger that stays at that point until
//    Shift is released. Releasing Ctrl lets the pointer drive the first finger
//    again; releasing the left button lifts it.
// Pure logic: the window feeds it button, motion and modifier events and it
// sends touches (id, phase, point) through the given function.
#pragma once

#include <functional>

#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

namespace tarvo {

class DesktopFingers {
 public:
  enum Modifier : unsigned { kCtrl = 1, kShift = 2 };
  // Touch ids: the mouse is 0 as before; the added fingers are negative so
  // that they never meet the ids of real fingers (positive).
  static constexpr long kFirst = 0, kSecond = -2, kThird = -3;
  using Sender = std::function<void(long id, TouchPhase phase, Point p)>;

  DesktopFingers(Point centre, Sender send) : centre_(centre), send_(std::move(send)) {}

  void setCentre(Point c) { centre_ = c; }
  void leftDown(Point p, unsigned modifiers);
  void leftUp(Point p);
  void rightDown(Point p);
  void rightUp(Point p);
  void motion(Point p);
  void modifiers(unsigned modifiers);

  bool isDown(long id) const;
  bool pinned() const { return pinned_; }

 private:
  struct Finger {
    bool down = false;
    Point at;
  };
  Finger& finger(long id);
  void put(long id, TouchPhase phase, Point p);
  Point mirrored(Point p) const { return {2 * centre_.x - p.x, 2 * centre_.y - p.y}; }

  Point centre_;
  Sender send_;
  Finger first_, second_, third_;
  bool pair_ = false;    // the second (and third) finger came down with the left button
  bool pinned_ = false;  // Ctrl pressed while the left button is down
  unsigned modifiers_ = 0;
};

}  // namespace tarvo
