// Pictures of the sampler bar (slots 1 and 4 filled) and of the timeline
// strip at screen scales 1 and 2, written to the build folder as
// strips_snapshot_<scale>x.png for a look; the test checks key pixels.
#include "SnapshotPixels.h"
#include "StripFixture.h"
#include "app/controls/ControlsLook.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "stage/song/MSampler.h"
#include "stagetools/strips/StageToolsSamplerView.h"
#include "stagetools/strips/StageToolsTimelineView.h"

namespace striptest {
namespace {

class StripSnapshotTest : public StripTest, public ::testing::WithParamInterface<double> {};

TEST_P(StripSnapshotTest, SamplerBarAndTimelineStrip) {
  const double scale = GetParam();
  tarvo::Screen::setScale(scale);
  tarvo::Window shotwindow(tarvo::Window::Options{{1024, 768}, scale, true, "strips"});
  shotwindow.rootView().setBackgroundColor(tarvo::Color::rgb(0x2B3140));  // an empty stage
  stage->sampler().sample(1);
  stage->sampler().sample(4);
  auto bar = std::make_shared<StageToolsSamplerView>();
  auto timeline = std::make_shared<StageToolsTimelineView>();
  shotwindow.rootView().addSubview(bar);
  shotwindow.rootView().addSubview(timeline);
  bar->show();
  timeline->show();
  shotwindow.advance(0.1);
  const std::string path =
      std::string(TARVO_BINARY_DIR) + "/strips_snapshot_" + std::to_string(int(scale)) + "x.png";
  ASSERT_TRUE(shotwindow.snapshotPNG(path));
  tarvo::ImageRef shot = shotwindow.render();
  ASSERT_TRUE(shot);
  auto at = [&](double x, double y) { return shot->pixel(int(x * scale), int(y * scale)); };
  // The bar spans x 212..812, y 50..100; slot 2 (index 1) at x 312..362.
  EXPECT_LT(colordistance(at(215, 53), ControlsLook::darkhigh), 30);  // ADD's corner
  EXPECT_GT(colordistance(at(237, 75), ControlsLook::darkhigh), 60);  // its plus
  EXPECT_LT(colordistance(at(808, 53), ControlsLook::rgb(87, 23, 30)), 30);
  EXPECT_GT(colordistance(at(787, 75), ControlsLook::rgb(87, 23, 30)), 60);  // the cross
  // The timeline: its ruler from x 155, the time column from 914, y 688..768.
  EXPECT_LT(colordistance(at(400, 740), ControlsLook::cream), 10);
  EXPECT_LT(colordistance(at(916, 690), ControlsLook::nearblack), 10);
  tarvo::Screen::setScale(1);
}

INSTANTIATE_TEST_SUITE_P(Scales, StripSnapshotTest, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace striptest
