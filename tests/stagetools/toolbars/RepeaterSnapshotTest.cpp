// Pictures of the step-grid panel (steps 0, 4, 5 and 10 of the selected
// source's track set, the advanced panel open) above the advanced source
// panel, at screen scales 1 and 2, written to the build folder as
// repeater_snapshot_<scale>x.png for a look; the test checks key pixels.
#include "StepGridFixture.h"
#include "app/controls/ControlsLook.h"
#include "audioengine/EngineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "stage/objects/MObjectSource.h"
#include "stagetools/strips/SnapshotSupport.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterAdvancedView.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterView.h"

namespace steptest {
namespace {

using snapshottest::distance;
using snapshottest::over;

class RepeaterSnapshotTest : public StepGridRig, public ::testing::WithParamInterface<double> {};

TEST_P(RepeaterSnapshotTest, StepGridPanelAboveTheAdvancedPanel) {
  const double scale = GetParam();
  tarvo::Screen::setScale(scale);
  tarvo::Window shotwindow(tarvo::Window::Options{{1024, 768}, scale, true, "repeater"});
  shotwindow.rootView().setBackgroundColor(tarvo::Color::rgb(0x2B3140));  // an empty stage

  auto source = MObjectSource::make(stage.get(), 1, 0, cpv(500, 300), 1.5f, 5);
  source->setImpulseratio(0.6f);
  source->setImpulseangle(1.0f);
  stage->objectsadd(source);
  stage->setselectionobject(source);
  source->setTrackindex(2);
  seq().setCurrentTrackIndex(2);  // as selecting the source does
  for (int k = 0; k < 16; ++k) seq().unselectStep(k, 2);
  for (int k : {0, 4, 5, 10}) seq().selectStep(k, 2);

  auto grid = std::make_shared<StageToolsShapeRepeaterView>();
  auto advanced = std::make_shared<StageToolsShapeRepeaterAdvancedView>();
  const double W = grid->frame().size.width, x = (1024 - W) / 2;
  const double y = 768 - grid->frame().size.height - advanced->frame().size.height;
  grid->setFrame({x, y, W, grid->frame().size.height});
  advanced->setFrame({x, grid->frame().maxY(), W, advanced->frame().size.height});
  shotwindow.rootView().addSubview(grid);
  shotwindow.rootView().addSubview(advanced);
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateCurrentPattern);
  grid->show();
  grid->updateadvancedbutton(true);
  advanced->show();
  shotwindow.advance(0.1);

  tarvo::ImageRef shot = snapshottest::shoot(shotwindow, "repeater_snapshot", scale);
  ASSERT_TRUE(shot);
  auto at = [&](double px, double py) { return shot->pixel(int(px * scale), int(py * scale)); };
  // Grid panel at x 212..812, y 616..666: cells 34 wide from x 212.
  const double cy = y + 25;
  const tarvo::Color set = over(StepsMatrixStep::kSetColor, ControlsLook::nearblack);
  const tarvo::Color unset = over(StepsMatrixStep::kUnsetColor, ControlsLook::nearblack);
  EXPECT_LT(distance(at(212 + 17, cy), set), 3);                          // step 0 set
  EXPECT_LT(distance(at(212 + 34 + 17, cy), unset), 3);                   // step 1 not
  EXPECT_LT(distance(at(212 + 340 + 17, cy), set), 3);                    // step 10 set
  EXPECT_LT(distance(at(212 + 34 + 2, cy), ControlsLook::nearblack), 5);  // between markers
  EXPECT_LT(distance(at(812 - 47, y + 3), ControlsLook::nearblack), 5);   // ADVANCED's corner
  EXPECT_GT(distance(at(812 - 25, cy), ControlsLook::nearblack), 60);     // its minus
  // Advanced panel: the impulse bar filled to 60 % of its width, the lifetime bar's fill.
  const double impulsey = grid->frame().maxY() + 52 + 25;
  EXPECT_LT(distance(at(212 + 200, impulsey - 20), ControlsLook::cream), 10);
  EXPECT_LT(distance(at(212 + 0.6 * (600 - 152) + 10, impulsey - 20), ControlsLook::nearblack), 10);
  tarvo::Screen::setScale(1);
}

INSTANTIATE_TEST_SUITE_P(Scales, RepeaterSnapshotTest, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace steptest
