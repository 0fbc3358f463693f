// Pictures of the settings popup open over a stage with a few balls, with the
// dimming layer between them, at screen scales 1 and 2, written to the build
// folder as settings_popup_<scale>x.png for a person to look at. The test
// checks that the popup sits centred above the page's middle, that its shadow
// darkens the dimmed stage around it, that the bars and toggles show their
// grounds and that their texts and check pictures are drawn.
#include "StageToolsSettingsViewFixture.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/PopupBgView.h"
#include "app/shell/StageHostView.h"
#include "audioengine/engine/BackgroundModeSetting.h"
#include "platform/ui/Screen.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/ObjectKind.h"
#include "stagetools/strips/SnapshotSupport.h"

using namespace tarvo;

namespace {

using snapshottest::distance;

int brightness(uint32_t px) {
  return int((px >> 16) & 255) + int((px >> 8) & 255) + int(px & 255);
}

struct SettingsPopupSnapshotTest : SettingsPopupTest, ::testing::WithParamInterface<double> {};

TEST_P(SettingsPopupSnapshotTest, OpenOverAStage) {
  const double scale = GetParam();
  Screen::setScale(scale);
  DeviceSettings device = tabletDevice();
  device.screenScale = scale;
  UIController::resetForTests(device);
  UIController::setFreeSpaceOverrideForTests(100000);
  UIController& ui = UIController::instance();
  ui.stage = stage;
  stage->zoom_ratio = 1;  // the stage seen whole at its natural size
  const float t = stage->physic_transform_ratio;
  for (int i = 0; i < 4; ++i)
    stage->objectsadd(MObjectBasic::make(stage.get(), kindcode(ObjectKind::Circle) + i, 0,
                                         cpv(150 + 240 * i, i % 2 ? 120 : 660), t));
  stage->physic_speed_ratio = 0.6f;
  BackgroundModeSetting::setAudioBackgroundOn();

  Window shotwindow(Window::Options{{1024, 768}, scale, true, "settings"});
  shotwindow.rootView().addSubview(std::make_shared<StageHostView>(*stage));
  shotwindow.rootView().addSubview(std::make_shared<PopupBgView>());
  auto shown = std::make_shared<StageToolsSettingsView>();
  shotwindow.rootView().addSubview(shown);
  shown->show();
  shotwindow.advance(0.5);

  const Rect f = shown->frame();
  const double u = ui.uiratio;
  EXPECT_DOUBLE_EQ(f.midX(), 512);
  EXPECT_DOUBLE_EQ(f.midY(), 384 - ui.popup_vgap);
  EXPECT_DOUBLE_EQ(f.size.width, 570 * u);
  EXPECT_DOUBLE_EQ(f.size.height, 270 * u);

  ImageRef shot = snapshottest::shoot(shotwindow, "settings_popup", scale);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->pixelWidth(), int(1024 * scale));
  const Rect panel = shown->settingsview()->convertRectTo(shown->settingsview()->bounds(), nullptr);
  auto at = [&](double x, double y) { return shot->pixel(int(x * scale), int(y * scale)); };
  // The shadow: darker just outside the panel than farther out.
  EXPECT_LT(brightness(at(panel.minX() - 3, panel.midY())), brightness(at(panel.minX() - 40, panel.midY())));
  // Toggle grounds (popup at 0.9 over the dimmed stage: near the toggle colour).
  EXPECT_LT(distance(at(panel.minX() + 300 * u, panel.minY() + 152 * u), ControlsLook::darkhigh), 30);
  // The check pictures of the three toggles and the texts of the bars and toggles.
  for (double y : {175.0, 225.0})
    EXPECT_GT(distance(at(panel.minX() + 24 * u, panel.minY() + y * u), ControlsLook::darkhigh), 40) << y;
  EXPECT_GT(distance(at(panel.minX() + 374 * u, panel.minY() + 225 * u), ControlsLook::darkhigh), 40);
  for (double y : {25.0, 75.0, 125.0, 175.0, 225.0}) {
    SCOPED_TRACE(y);
    int bright = 0;
    for (double x = panel.minX() + 45 * u; x < panel.minX() + 200 * u; x += 1)
      if (brightness(at(x, panel.minY() + y * u)) > 400) ++bright;
    EXPECT_GT(bright, 3);
  }
  Screen::setScale(1);
}

INSTANTIATE_TEST_SUITE_P(Scales, SettingsPopupSnapshotTest, ::testing::Values(1.0, 2.0));

}  // namespace
