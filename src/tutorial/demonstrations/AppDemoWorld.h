// The demonstrations' view of the running app: the UI state, the stage
// tools' command bar, its current stage and the sequencer; the tool latch
// comes from whoever runs the tutorial.
#pragma once

#include <functional>

#include "tutorial/demonstrations/DemoWorld.h"

class AppDemoWorld : public DemoWorld {
 public:
  explicit AppDemoWorld(std::function<bool()> toolstouched = {}) : toolstouched_(std::move(toolstouched)) {}
  int plateform() const override;
  double screenwidth() const override;
  bool isiPhoneX() const override;
  bool currentshapesmore() const override;
  int placingtool() const override;
  bool eraser() const override;
  bool toolstouched() const override { return toolstouched_ && toolstouched_(); }
  bool dragging(int shapetype) const override;
  int selectedsourcetrack() const override;
  bool stepevent(int step, int track) const override;
  tarvo::Rect kitsetstrip() const override;

 private:
  std::function<bool()> toolstouched_;
};
