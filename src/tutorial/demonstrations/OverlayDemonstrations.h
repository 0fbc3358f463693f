// The hand demonstrations of one tutorial overlay: the overlay seen as the
// views the demonstrations move, the running app as what they read (the tool
// latch from the tutorial manager), and the engine that plays the rows.
#pragma once

#include "tutorial/demonstrations/AppDemoWorld.h"
#include "tutorial/demonstrations/HandDemonstrations.h"

class TutorialView;

class OverlayDemonstrations : public HandOverlay {
 public:
  explicit OverlayDemonstrations(TutorialView& view);

  HandDemonstrations& engine() { return engine_; }

  tarvo::View& handview() override;
  tarvo::View& handimage(HandImage which) override;
  tarvo::View& highlightimgview() override;
  double stageratio() const override;
  double gap() const override;
  bool doreturn(int step, int substep) const override;

 private:
  TutorialView& view_;
  AppDemoWorld world_;
  HandDemonstrations engine_;
};
