// Pictures of the scale-object panel (four scales, the second current, the
// list scrolling) and of the LFO panel (bounds 0.2 and 0.7, cursor at 0.5) at
// screen scales 1 and 2, written to the build folder as
// toolbars_scalelfo_<scale>x.png for a look; the test checks key pixels.
#include <chipmunk/chipmunk.h>

#include "app/controls/ControlsLook.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/world/MStage.h"
#include "stagetools/strips/SnapshotSupport.h"
#include "stagetools/strips/StripFixture.h"
#include "stagetools/toolbars/StageToolsShapeLfoView.h"
#include "stagetools/toolbars/StageToolsShapeScaleView.h"

namespace striptest {

using snapshottest::distance;
namespace {

class ScaleLfoSnapshotTest : public StripTest, public ::testing::WithParamInterface<double> {};

TEST_P(ScaleLfoSnapshotTest, ScaleAndLfoPanels) {
  const double scale = GetParam();
  tarvo::Screen::setScale(scale);
  stage->paused = true;
  MScaleManager::resetForTests();
  MScaleManager& sm = MScaleManager::instance();
  sm.setcustomscales(std::make_shared<MScaleManager::ScaleList>());
  sm.addcustomscale(0, 0);
  sm.addcustomscale(4, 9);
  sm.addcustomscale(2, 6);
  sm.addcustomscale(5, 11);
  sm.setCustomscaleindex(1);
  auto lfo = MObjectLfo::make(stage.get(), 1, cpv(300, 300), 4.0f, MObjectLfo::kRamp, MObjectLfo::kSpeed);
  stage->objectsadd(lfo);
  lfo->lfomin = 0.2f;
  lfo->lfomax = 0.7f;
  stage->setselectionobject(lfo);

  tarvo::Window shotwindow(tarvo::Window::Options{{1024, 768}, scale, true, "toolbars"});
  shotwindow.rootView().setBackgroundColor(tarvo::Color::rgb(0x2B3140));  // an empty stage
  auto scales = std::make_shared<StageToolsShapeScaleView>();
  auto lfopanel = std::make_shared<StageToolsShapeLfoView>();
  scales->setFrame({212, 100, 600, 50});
  lfopanel->setFrame({212, 200, 600, 50});
  shotwindow.rootView().addSubview(scales);
  shotwindow.rootView().addSubview(lfopanel);
  scales->show();
  lfopanel->show();
  lfopanel->updatelfovalue(0.5);
  shotwindow.advance(0.1);
  const std::string path =
      std::string(TARVO_BINARY_DIR) + "/toolbars_scalelfo_" + std::to_string(int(scale)) + "x.png";
  ASSERT_TRUE(shotwindow.snapshotPNG(path));
  tarvo::ImageRef shot = shotwindow.render();
  ASSERT_TRUE(shot);
  auto at = [&](double x, double y) { return shot->pixel(int(x * scale), int(y * scale)); };
  // Scales: elements of 150 points from x 212; the second inverted; the plus at 762..812.
  EXPECT_LT(distance(at(215, 103), ControlsLook::nearblack), 10);
  EXPECT_LT(distance(at(212 + 150 + 35, 103), ControlsLook::cream), 10);
  EXPECT_LT(distance(at(212 + 300 + 35, 103), ControlsLook::nearblack), 10);
  EXPECT_GT(distance(at(787, 125), ControlsLook::nearblack), 60);  // the plus
  // LFO: dark bar, light fill from 20% to 70% (x 332..632), the dark cursor at 50% (x 512).
  EXPECT_LT(distance(at(300, 245), ControlsLook::nearblack), 10);
  EXPECT_LT(distance(at(420, 245), ControlsLook::cream), 10);
  EXPECT_LT(distance(at(512, 245), ControlsLook::nearblack), 10);
  EXPECT_LT(distance(at(600, 245), ControlsLook::cream), 10);
  EXPECT_LT(distance(at(700, 245), ControlsLook::nearblack), 10);
  tarvo::Screen::setScale(1);
  MScaleManager::resetForTests();
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaleLfoSnapshotTest, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace striptest
