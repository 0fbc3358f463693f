// Test rig for the step grid and the repeater panels: the strips' rig (a real
// editable stage with a new song, current, under a headless tablet window on
// the manual clock) with the stage's controls acting on that stage, and
// helpers to touch a step cell of a grid by its window position.
#pragma once

#include "app/shell/AppServices.h"
#include "app/shell/StageServicesAdapter.h"
#include "audioengine/sequencer/Sequencer.h"
#include "stagetools/strips/StripFixture.h"
#include "stagetools/toolbars/StepsMatrixView.h"

namespace steptest {

class StepGridRig : public striptest::StripTest {
 protected:
  StageServicesAdapter stageservices;

  void SetUp() override {
    StripTest::SetUp();
    AppServices::setStage(&stageservices);
  }

  static Sequencer& seq() { return Sequencer::instance(); }
  size_t undos() { return stage->undomanager().count(); }

  // The centre of cell k of the grid, in window points.
  static tarvo::Point cellpoint(const StepsMatrixView& grid, int k) {
    return centreOf(*grid.steps().at(size_t(k)));
  }
  void began(long id, const StepsMatrixView& grid, int k) { window().touchBegan(id, cellpoint(grid, k)); }
  void moved(long id, const StepsMatrixView& grid, int k) { window().touchMoved(id, cellpoint(grid, k)); }
  void ended(long id, const StepsMatrixView& grid, int k) { window().touchEnded(id, cellpoint(grid, k)); }
  void tapcell(const StepsMatrixView& grid, int k) { window().tap(cellpoint(grid, k)); }
};

}  // namespace steptest
