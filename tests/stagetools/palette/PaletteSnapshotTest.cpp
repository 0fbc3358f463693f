// Pictures of the shapes palette on the first page and, after MORE, on the
// second, at screen scales 1 and 2, over a stage background, written to the
// build folder as palette_snapshot_<page>_<scale>x.png for a look; the test
// checks key pixels (buttons, pictograms, the shadow) and that every picture
// the palette names is in the bundle at both scales.
#include "PaletteFixture.h"
#include "app/controls/ControlsLook.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace palettetest {
namespace {

using snapshottest::distance;

int brightness(uint32_t px) {
  return int((px >> 16) & 255) + int((px >> 8) & 255) + int(px & 255);
}

class PaletteSnapshotTest : public PaletteTest, public ::testing::WithParamInterface<double> {};

TEST_P(PaletteSnapshotTest, FirstAndSecondPage) {
  const double scale = GetParam();
  tarvo::Screen::setScale(scale);
  tarvo::Window shotwindow(tarvo::Window::Options{{1024, 768}, scale, true, "palette"});
  auto bg = std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, 1024, 768});
  bg->setImage(tarvo::Image::named("bg_2"));
  shotwindow.rootView().addSubview(bg);
  stage->physic_shape_type = 20;
  stage->physic_source_shape_type = 1;
  auto palette = std::make_shared<StageToolsShapesView>();
  shotwindow.rootView().addSubview(palette);
  palette->show();
  shotwindow.advance(0.5);

  for (const char* page : {"first", "second"}) {
    SCOPED_TRACE(page);
    const bool second = std::string(page) == "second";
    if (second) {
      palette->shapesmore();
      shotwindow.advance(0.5);
    }
    const std::string path = std::string(TARVO_BINARY_DIR) + "/palette_snapshot_" + page + "_" +
                             std::to_string(int(scale)) + "x.png";
    ASSERT_TRUE(shotwindow.snapshotPNG(path));
    tarvo::ImageRef shot = shotwindow.render();
    ASSERT_TRUE(shot);
    auto at = [&](double x, double y) { return shot->pixel(int(x * scale), int(y * scale)); };
    // The palette spans x 974..1024, y 159..609: eraser, seven rows, MORE.
    EXPECT_LT(distance(at(976, 161), ControlsLook::nearblack), 12);  // the eraser, off
    EXPECT_LT(distance(at(976, 561), ControlsLook::nearblack), 12);
    EXPECT_LT(distance(at(976, 211), ControlsLook::nearblack), 12);
    // The shadow darkens the stage just left of the column.
    EXPECT_LT(brightness(at(970, 384)), brightness(at(930, 384)) - 30);
    if (!second) {
      EXPECT_LT(distance(at(976, 461), ControlsLook::slatedark), 12);              // the source, selected
      EXPECT_LT(distance(at(999, 284), ControlsLook::rgb(0xE8, 0x50, 0x5B)), 40);  // the circle
    } else {
      // Rows 7..13 (planet .. second pad): the pads' colours at their centres.
      EXPECT_LT(distance(at(990, 484), ControlsLook::rgb(0xAA, 0x27, 0x46)), 30);  // beside its bar
      EXPECT_LT(distance(at(999, 534), ControlsLook::rgb(0x39, 0x3A, 0x87)), 30);
    }
  }
  tarvo::Screen::setScale(1);
}

INSTANTIATE_TEST_SUITE_P(Scales, PaletteSnapshotTest, ::testing::Values(1.0, 2.0));

TEST_F(PaletteTest, EveryPictureThePaletteNamesIsInTheBundleAtBothScales) {
  std::vector<std::string> names = {"shapes_bg", "rubber", "arrow_up", "arrow_down"};
  for (const auto& b : strip->shapesbuttons()) names.push_back(strip->pictogram(*b));
  for (const char* f : {"circle", "square", "triangle", "rectangle"}) {
    names.push_back(std::string("bw_shapespicto_") + f);
    names.push_back(std::string("shapespicto_repeater_") + f);
  }
  for (const std::string& n : names) {
    EXPECT_FALSE(tarvo::AppPaths::bundlePath(n, "png").empty()) << n;
    EXPECT_FALSE(tarvo::AppPaths::bundlePath(n + "@2x", "png").empty()) << n;
  }
}

}  // namespace
}  // namespace palettetest
