// The step grid: a row of cells showing which steps of a sequencer track are
// set in the current pattern. A tap sets or clears a step; a finger sliding
// along the row paints every cell it enters in the mode its first cell chose
// (set or clear), each finger on its own. The cell of the playing step
// flashes. The grid keeps no model: it reads and writes the sequencer, which
// works on the current pattern of the current Session. A one-line grid edits
// the sequencer's current track; with more lines, line i edits track i.
//
// Only the 16-step layout is built: on a 32-step pattern the cells show and
// edit steps 0 to 15.
//
// The first column reaches half a cell beyond the grid's left edge: a press
// or a drag that starts just left of the first step starts on it (the
// toolbar hands such a press to the grid, see reaches()).
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/View.h"
#include "stagetools/toolbars/StepsMatrixStep.h"

class StepsMatrixView : public tarvo::View {
 public:
  static constexpr int kColumns = 16;

  // Paint modes of a touch in progress.
  static constexpr int kModeUnchosen = -1;
  static constexpr int kModeSet = 0;
  static constexpr int kModeClear = 1;

  StepsMatrixView(const tarvo::Rect& frame, int stepslinecount);
  ~StepsMatrixView() override;

  // On a pattern change: the width follows the pattern's step count.
  void stepscountupdate();
  // On a pattern change: every cell takes its step's state from the sequencer.
  void stepsupdate();
  // On every sequencer step: the playing step's cell flashes.
  void updatestepslights();

  void touchesBegan(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesMoved(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesEnded(const tarvo::TouchSet& touches, const tarvo::Event& event) override;
  void touchesCancelled(const tarvo::TouchSet& touches, const tarvo::Event& event) override;

  // Whether p (the grid's points) lies in the band left of the first column
  // that counts as that column.
  bool reaches(tarvo::Point p) const;

  double stepwidth() const { return stepwidth_; }
  int stepslinecount() const { return stepslinecount_; }
  const std::vector<std::shared_ptr<StepsMatrixStep>>& steps() const { return steps16_; }
  // Touches in progress (between touches there are none).
  size_t currenttouchcount() const { return currenttouches_.size(); }

 private:
  struct TouchEntry {
    long touch;  // the touch's identity
    int cell;    // the cell it is on, -1 on none
    int mode;    // kModeUnchosen, kModeSet or kModeClear
  };

  void initstepsview(int count);
  // (track, step) of a cell.
  std::pair<int64_t, int64_t> trackstep(int cell) const;
  int cellat(const tarvo::Touch& touch) const;
  // Writes the step of the cell and shows it; a newly set step is announced.
  void setcell(int cell);
  void clearcell(int cell);

  int stepslinecount_;
  double stepwidth_ = 0;
  std::shared_ptr<tarvo::View> steps16view_;
  std::vector<std::shared_ptr<StepsMatrixStep>> steps16_;
  std::vector<TouchEntry> currenttouches_;
  std::vector<tarvo::ObserverToken> observers_;
};
