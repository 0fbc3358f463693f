// The tutorial overlay's hand demonstrations: for the current step and substep
// a chain of view animations that puts the hand images and the ring into a
// start state, plays the row's shape (touch cycle, ring cycle, pinch cycle,
// the tool choice between hand and ring) and replays itself. Every completion
// first asks the overlay's guard (except where the row says otherwise) and
// ends the chain when the tutorial moved on; each run takes a new generation,
// so a chain left from an earlier run ends at its next completion instead of
// fighting the new one. Reads the app afresh at every run. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Animator.h"
#include "tutorial/demonstrations/DemoTables.h"
#include "tutorial/demonstrations/DemoWorld.h"
#include "tutorial/demonstrations/HandOverlay.h"

class HandDemonstrations {
 public:
  HandDemonstrations(HandOverlay& overlay, DemoWorld& world);
  ~HandDemonstrations();
  HandDemonstrations(const HandDemonstrations&) = delete;
  HandDemonstrations& operator=(const HandDemonstrations&) = delete;

  // Starts the demonstration of (step, substep) from its start state; a
  // substep without one changes nothing.
  void run(int step, int substep);
  // Puts the grid ring over the first empty step of the selected source's
  // track; leaves it where it is when no source is selected.
  void updatepos();

  // The tap index of the three-point taps (1.2 and 2.5).
  int touchcount = 0;
  // Runs so far (replays included) and the UI clock at the last one.
  int runs() const { return runs_; }
  double lastrun() const { return lastrun_; }

 private:
  struct Segment {
    tarvo::AnimationOptions options;
    std::function<void()> changes;
    std::function<void()> before = {};  // set at once just before the segment starts
    bool guarded = true;                // its completion asks the guard
  };
  using Chain = std::vector<Segment>;
  struct Ending {
    std::function<bool()> endeach;      // ends the chain at any completion
    std::function<bool()> replaywhile;  // replays only while it holds
  };

  void play(std::shared_ptr<const Chain> chain, size_t index, int generation, int step, int substep,
            std::shared_ptr<const Ending> ending);
  void start(const Chain& chain, int step, int substep, Ending ending = {});
  // The touch cycle's start state (at once) and its segments.
  Chain touchcycle(const TouchCycle& t, tarvo::Point start);
  // The ring grows to 1.5 times `base` and shrinks back to it.
  Chain ringcycle(double base = 1);
  // The grid ring's scale: its stroke close around one step, so that even
  // grown it leaves the neighbouring steps' marks uncovered.
  double gridringscale() const;
  // The step grid's pitch on this device (plain points).
  double gridpitch() const;
  Chain pinchcycle(HandImage first, HandImage second);
  void placering(const RingSpot& spot, bool iphonexoffset);
  void ringoff();
  void setalphas(const std::vector<std::pair<HandImage, double>>& alphas);
  tarvo::Point handpoint(const DemoPoint& p) const;
  tarvo::Point ringpoint(const RingSpot& r) const;
  bool toolchosen(const ToolRule& rule) const;
  tarvo::AffineTransform lift(double d) const;

  HandOverlay& overlay_;
  DemoWorld& world_;
  int generation_ = 0;
  int runs_ = 0;
  double lastrun_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
