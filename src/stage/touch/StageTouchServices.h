// StageTouchServices: what the stage asks of its touch handler: whether a
// finger holds an object (the ball limit spares held objects) and dropping all
// touches. Nothing is held by default.
#pragma once

class MObject;

class StageTouchServices {
 public:
  virtual ~StageTouchServices() = default;
  virtual bool checkiftapobject(const MObject& /*object*/) const { return false; }
  virtual void resettouches() {}
};
