// What the controls use of the tutorial: whether it runs, its gate on tool
// actions and its report of tool actions. Without a tutorial every action is
// allowed.
#pragma once

class ControlsTutorialServices {
 public:
  virtual ~ControlsTutorialServices() = default;
  virtual bool active() const = 0;
  virtual bool toolsactionenabled(int action) const = 0;
  virtual void checktoolsaction(int action) = 0;
  // Step 0..3 and substep while it runs, -1 otherwise.
  virtual int currentstep() const { return -1; }
  virtual int currentsubstep() const { return -1; }
};
