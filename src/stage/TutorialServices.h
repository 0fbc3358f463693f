// TutorialServices: the tutorial state and reports the stage sends it. Idle by
// default (no tutorial running); the tutorial wires itself in with
// MStage::setTutorialServices().
#pragma once

class TutorialServices {
 public:
  virtual ~TutorialServices() = default;
  virtual bool active() const { return false; }
  // A tools action happened (84: a black hole swallowed a ball).
  virtual void checktoolsaction(int /*action*/) {}
  // An object was removed at the stage bounds.
  virtual void shapes_boundsremove() {}
};
