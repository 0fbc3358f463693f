// DesktopFingers: one state per added finger; every change of a finger is
// sent at once as a touch of its own.
#include "platform/ui/DesktopFingers.h"

namespace tarvo {

// Mouse and modifier events are turned into finger changes, and all of them go through put(),
// which updates the finger's state before sending the touch. Two modes share the second and third
// fingers: pair_, where they come down with the left button, and pinned_, where the right button
// and Shift work them while the first finger is held still.
DesktopFingers::Finger& DesktopFingers::finger(long id) {
  return id == kFirst ? first_ : id == kSecond ? second_ : third_;
}

bool DesktopFingers::isDown(long id) const {
  return id == kFirst ? first_.down : id == kSecond ? second_.down : id == kThird ? third_.down : false;
}

void DesktopFingers::put(long id, TouchPhase phase, Point p) {
  Finger& f = finger(id);
  // A second Began, or a move or lift of a finger that is not down, is dropped here, so callers
  // may send without checking.
  if (phase == TouchPhase::Began && f.down) return;
  if (phase != TouchPhase::Began && !f.down) return;
  f.down = phase == TouchPhase::Began || phase == TouchPhase::Moved;
  f.at = p;
  if (send_) send_(id, phase, p);
}

void DesktopFingers::leftDown(Point p, unsigned modifiers) {
  modifiers_ = modifiers;
  if (first_.down) return;
  put(kFirst, TouchPhase::Began, p);
  if ((modifiers & kCtrl) && !second_.down && !third_.down) {
    pair_ = true;
    // With the centre at (400, 300), a press at (500, 250) puts the second finger at (300, 350).
    put(kSecond, TouchPhase::Began, mirrored(p));
    if (modifiers & kShift) put(kThird, TouchPhase::Began, centre_);
  }
}

void DesktopFingers::leftUp(Point p) {
  if (!first_.down) return;
  // A pinned finger lifts where it was held, not where the pointer has wandered since.
  put(kFirst, TouchPhase::Ended, pinned_ ? first_.at : p);
  pinned_ = false;
  if (pair_) {
    put(kSecond, TouchPhase::Ended, second_.at);
    put(kThird, TouchPhase::Ended, third_.at);
    pair_ = false;
  }
}

void DesktopFingers::rightDown(Point p) {
  if (pinned_ && !second_.down) put(kSecond, TouchPhase::Began, p);
}

void DesktopFingers::rightUp(Point p) {
  // This does not ask for pinned_, so a second finger still lifts after Ctrl or the left button
  // was released first.
  if (!pair_ && second_.down) put(kSecond, TouchPhase::Ended, p);
}

void DesktopFingers::motion(Point p) {
  if (first_.down && !pinned_) {
    if (first_.at == p) return;
    put(kFirst, TouchPhase::Moved, p);
    if (pair_) put(kSecond, TouchPhase::Moved, mirrored(p));
  } else if (pinned_ && second_.down && !pair_ && !(second_.at == p)) {
    put(kSecond, TouchPhase::Moved, p);
  }
}

void DesktopFingers::modifiers(unsigned modifiers) {
  // Only changed bits count: going from Ctrl (1) to Ctrl+Shift (3) gives pressed = 2 and released
  // = 0.
  const unsigned pressed = modifiers & ~modifiers_, released = modifiers_ & ~modifiers;
  modifiers_ = modifiers;
  if ((pressed & kCtrl) && first_.down && !pair_) pinned_ = true;
  if ((released & kCtrl) && pinned_) pinned_ = false;
  if ((pressed & kShift) && !pair_ && second_.down && !third_.down) put(kThird, TouchPhase::Began, second_.at);
  if ((released & kShift) && !pair_ && third_.down) put(kThird, TouchPhase::Ended, third_.at);
}

}  // namespace tarvo
