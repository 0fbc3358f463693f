// Test rig for the shapes palette: the strips' rig (a real stage with a new
// song under a headless tablet window, manual clock) with the palette on the
// window, the real stage behind the buttons' drag handover, and a tutorial
// that can run, refuse chosen actions and records the reports.
#pragma once

#include <cmath>
#include <set>
#include <vector>

#include "app/shell/AppServices.h"
#include "app/shell/StageServicesAdapter.h"
#include "stage/objects/MObject.h"
#include "stagetools/palette/StageToolsShapesView.h"
#include "stagetools/services/StageToolsServices.h"
#include "stagetools/services/StageToolsTutorialServices.h"
#include "stagetools/strips/StripFixture.h"

namespace palettetest {

struct PaletteTutorial : StageToolsTutorialServices {
  bool on = false;
  std::set<int> refused;
  std::vector<int> reported;
  bool active() const override { return on; }
  bool toolsactionenabled(int a) const override { return refused.count(a) == 0; }
  void checktoolsaction(int a) override { reported.push_back(a); }
};

class PaletteTest : public striptest::OneStripTest<StageToolsShapesView> {
 protected:
  PaletteTutorial tutorial;
  StageServicesAdapter stageservices;

  void SetUp() override {
    OneStripTest::SetUp();
    StageToolsServices::setTutorial(&tutorial);
    AppServices::setStage(&stageservices);
    // An empty stage as it opens (paused), seen whole at its natural size.
    stage->removeallobjects();
    stage->paused = true;
    stage->magnetism = false;
    stage->zoom_ratio = 1;
  }
  void TearDown() override {
    StageToolsServices::setTutorial(nullptr);
    OneStripTest::TearDown();
  }

  MButton& button(int tag) { return *strip->shapebutton(tag); }
  // Turns to the page of a shape button with MORE when it is not in view.
  void turntopageof(int tag) {
    const tarvo::Rect page = strip->shapesscrollview()->bounds();
    if (page.contains(button(tag).center())) return;
    tap(*strip->morebutton());
    advance(0.5);
  }
  void tapshape(int tag) {
    turntopageof(tag);
    tap(button(tag));
  }
  // A quick vertical swipe (positive upwards) on the first shape button in
  // view, then time for the page to settle.
  void swipe(double travel) {
    const tarvo::Rect page = strip->shapesscrollview()->bounds();
    const MButton* visible = nullptr;
    for (const auto& b : strip->shapesbuttons())
      if (!visible && page.contains(b->center())) visible = b.get();
    ASSERT_NE(visible, nullptr);
    const tarvo::Point from = centreOf(*visible);
    window().touchBegan(3, from);
    window().touchMoved(3, {from.x, from.y - travel});
    window().touchEnded(3, {from.x, from.y - travel});
    advance(0.5);
  }
  // Drags a shape button out through the palette's left edge and on to
  // `drop`, first holding still just past the edge for `hold` seconds.
  void dragout(int tag, tarvo::Point drop, double hold = 0) {
    turntopageof(tag);
    const tarvo::Point from = centreOf(button(tag));
    window().touchBegan(5, from);
    window().touchMoved(5, {from.x - 30, from.y});  // leaves the button: the stage takes over
    window().touchMoved(5, {from.x - 40, from.y});
    advance(hold);
    window().touchMoved(5, drop);
    window().touchEnded(5, drop);
  }
  // Where an object is in window points (the stage view fills the window).
  tarvo::Point placeof(const MObject& o) const {
    const cpVect p = cpBodyGetPosition(o.body);
    const cpVect v = stage->worldToStageView(cpv(p.x, MStage::kWorldHeight - p.y));
    return {v.x, v.y};
  }
  // The shape buttons that show selected, by tag.
  std::vector<int> selectedtags() const {
    std::vector<int> out;
    for (const auto& b : strip->shapesbuttons())
      if (b->isselected()) out.push_back(b->tag());
    return out;
  }
};

}  // namespace palettetest
