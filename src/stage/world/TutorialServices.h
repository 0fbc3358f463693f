// TutorialServices: the tutorial state, its gate on touch gestures and the
// reports the stage sends it. Idle by default (no tutorial running: every
// gesture allowed); the tutorial wires itself in with
// MStage::setTutorialServices(). The stage reports what contacts did after the
// physics step, once the objects reported have left the stage.
#pragma once

class TutorialServices {
 public:
  virtual ~TutorialServices() = default;
  virtual bool active() const { return false; }
  // A tools action happened (84: a black hole swallowed a ball).
  virtual void checktoolsaction(int /*action*/) {}
  // Whether a touch gesture may start (1 tap and swipe, 7 pinch, 8 speed swipe).
  virtual bool touchesactionenabled(int /*gesture*/) const { return true; }
  // A touch outcome happened.
  virtual void checktouchesaction(int /*action*/) {}
  // An object was removed at the stage bounds.
  virtual void shapes_boundsremove() {}
};
