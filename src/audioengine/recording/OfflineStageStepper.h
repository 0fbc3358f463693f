// What the offline render needs of the stage: a physics step for each 1/60 s
// of rendered audio, and word when the render ends (the stage's clock, which
// read the rendered time meanwhile, goes back to the run loop's). The stage
// implements it and joins OfflineStageClock; tests use a fake.
#pragma once

class OfflineStageStepper {
 public:
  virtual ~OfflineStageStepper() = default;
  virtual void renderedStep() = 0;
  virtual void renderEnded() = 0;
};
