// Pictures of the basic object toolbar's row for a ball, a source, an LFO and
// a scale object, one under the other, at screen scales 1 and 2, written to
// the build folder as basicbar_snapshot_<scale>x.png for a look; the test
// checks key pixels of each row.
#include <gtest/gtest.h>

#include "BasicFixture.h"
#include "app/controls/ControlsLook.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace basicbartest {
namespace {

using snapshottest::distance;

class BasicSnapshotTest : public BasicBarTest, public ::testing::WithParamInterface<double> {};

TEST_P(BasicSnapshotTest, BallSourceLfoAndScaleRows) {
  const double scale = GetParam();
  tarvo::Screen::setScale(scale);
  constexpr double kPitch = 60;  // rows 50 high with a gap
  const int codes[] = {kindcode(ObjectKind::Circle), kindcode(ObjectKind::Source), kindcode(ObjectKind::Lfo),
                       kindcode(ObjectKind::Scale)};
  tarvo::Window shotwindow(tarvo::Window::Options{{600, 4 * kPitch}, scale, true, "basicbar"});
  shotwindow.rootView().setBackgroundColor(tarvo::Color::rgb(0x2B3140));  // an empty stage
  std::vector<std::shared_ptr<StageToolsShapeBasicView>> rows;
  for (int i = 0; i < 4; ++i) {
    auto row = std::make_shared<StageToolsShapeBasicView>();
    row->setFrame({0, i * kPitch, row->frame().size.width, row->frame().size.height});
    shotwindow.rootView().addSubview(row);
    stage->setselectionobject(add(codes[i], 200 + 150 * i, 300));
    row->show();
    rows.push_back(row);
  }
  shotwindow.advance(0.1);
  const std::string path =
      std::string(TARVO_BINARY_DIR) + "/basicbar_snapshot_" + std::to_string(int(scale)) + "x.png";
  ASSERT_TRUE(shotwindow.snapshotPNG(path));
  tarvo::ImageRef shot = shotwindow.render();
  ASSERT_TRUE(shot);
  auto at = [&](double x, double y) { return shot->pixel(int(x * scale), int(y * scale)); };
  for (int i = 0; i < 4; ++i) {
    const double y = i * kPitch;
    EXPECT_LT(distance(at(2, y + 2), ControlsLook::nearblack), 10) << i;    // REC's corner
    EXPECT_LT(distance(at(598, y + 2), ControlsLook::wine), 10) << i;       // the close button's corner
    EXPECT_GT(distance(at(575, y + 25), ControlsLook::wine), 60) << i;      // its cross
    EXPECT_GT(distance(at(25, y + 25), ControlsLook::nearblack), 60) << i;  // the REC picture
  }
  // Ball and source: the shape-type button and the static toggle; the LFO: its
  // parameter button; the scale object: the time-scale bar and the static toggle.
  EXPECT_LT(distance(at(393, 2), ControlsLook::darkhigh), 10);
  EXPECT_GT(distance(at(416, 25), ControlsLook::darkhigh), 60);
  EXPECT_LT(distance(at(443, kPitch + 2), ControlsLook::darkhigh), 10);
  EXPECT_LT(distance(at(443, 2 * kPitch + 2), ControlsLook::darkhigh), 10);
  EXPECT_LT(distance(at(443, 3 * kPitch + 2), ControlsLook::darkhigh), 10);
  tarvo::Screen::setScale(1);
}

INSTANTIATE_TEST_SUITE_P(Scales, BasicSnapshotTest, ::testing::Values(1.0, 2.0));

}  // namespace
}  // namespace basicbartest
