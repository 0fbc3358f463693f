// Pictures of the effects popup open over the stage page at screen scale 1
// and 2, written to the build folder (fx_popup_1x.png, fx_popup_2x.png) for a
// person to look at. The test checks that the popup sits centred on the page,
// that its panels, pads and cursors are drawn, that the panel of a slot that
// is off is dimmed, and that every picture it names is in the bundle.
#include "app/controls/ControlsLook.h"
#include "app/controls/PopupBgView.h"
#include "app/shell/AppServices.h"
#include "app/shell/EngineServicesAdapter.h"
#include "audioengine/effects/EffectController.h"
#include "platform/foundation/AppPaths.h"
#include "stagetools/popups/StageToolsFxView.h"
#include "stagetools/strips/CommandBarFixture.h"
#include "stagetools/strips/SnapshotSupport.h"

using namespace tarvo;
using snapshottest::distance;
namespace look = ControlsLook;

TEST_F(CommandBarFixture, FxPopupSnapshotsAtScaleOneAndTwo) {
  EngineServicesAdapter engineservices;
  AppServices::setEngine(&engineservices);
  EffectController& fx = EffectController::instance();
  fx.setEffectOn(0, true);
  fx.setEffectWithFilter(1, 9);
  fx.setEffectParamX(0, 0.3f);
  fx.setEffectParamY(0, 0.8f);
  stage->fxtracks().setfxtrack(false, 1, 2);
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const std::unique_ptr<Window> shotwindowowner = tabletwindow(scale);
    Window& shotwindow = *shotwindowowner;
    shotwindow.rootView().setBackgroundColor(Color::rgb(0x2B3140));  // an empty stage
    auto dim = std::make_shared<PopupBgView>();
    auto commandbar = std::make_shared<StageToolsCommandView>();
    auto popup = std::make_shared<StageToolsFxView>();
    shotwindow.rootView().addSubview(dim);
    shotwindow.rootView().addSubview(commandbar);
    shotwindow.rootView().addSubview(popup);
    dim->setCommandview(commandbar);
    commandbar->setAlpha(1);
    commandbar->show();
    popup->show();
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_FX);

    const Rect f = popup->frame();
    EXPECT_DOUBLE_EQ(f.midX(), 512);
    EXPECT_DOUBLE_EQ(f.midY(), 384 - UIController::instance().popup_vgap);
    EXPECT_DOUBLE_EQ(f.size.width, 820);
    EXPECT_DOUBLE_EQ(f.size.height, 350);

    ImageRef shot = snapshottest::shoot(shotwindow, "fx_popup", scale);
    ASSERT_TRUE(shot);
    auto px = [&](const View& v, Point p) {
      const Point w = v.convertPointTo(p, nullptr);
      return shot->pixel(int(w.x * scale), int(w.y * scale));
    };
    for (int slot : {0, 1}) {
      SCOPED_TRACE(slot);
      StageToolsFxTrackPadView& pad = *popup->panel(slot)->trackpadview();
      const Size s = pad.bounds().size;
      // The pad's ground away from the grid, labels and cursor.
      const Color ground = look::nearblack;
      const uint32_t corner = px(pad, {s.width - 25, 25});
      // Open at 0.9 over the dimmed stage, and dimmed again when the slot is off.
      EXPECT_LT(distance(corner, ground), slot == 0 ? 12 : 40);
      // The cursor is drawn on the ground at the slot's point.
      const Point c = pad.cursor()->center();
      int ink = 0;
      for (double dx = -15; dx <= 15; dx += 1)
        if (distance(px(*pad.touchview(), {c.x + dx, c.y}), ground) > 60) ++ink;
      EXPECT_GT(ink, 4);
      // The X label is drawn.
      const Rect xl = pad.xparamlabel()->frame();
      int text = 0;
      for (double x = xl.minX(); x < xl.maxX(); x += 1)
        if (distance(px(pad, {x, xl.midY()}), ground) > 25) ++text;
      EXPECT_GT(text, 3);
    }
    EXPECT_DOUBLE_EQ(popup->panel(0)->alpha(), 1);
    EXPECT_DOUBLE_EQ(popup->panel(1)->alpha(), 0.6);
    popup->removeFromSuperview();
    commandbar->removeFromSuperview();
    dim->removeFromSuperview();
    UIController::instance().currentpopup = POPUP_NONE;
  }
  Screen::setScale(1);
  AppServices::setEngine(nullptr);
}

TEST(FxPopupPictures, EveryPictureThePopupNamesIsInTheBundleAtBothScales) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  AppPaths::resetForTests();
  for (const std::string name : {"fx_touch", "arrow_left_light", "arrow_right_light", "shapespicto_circle",
                                 "shapespicto_square", "shapespicto_triangle", "shapespicto_rectangle"}) {
    ImageRef one = Image::fromFile(AppPaths::bundlePath(name, "png"));
    ImageRef two = Image::fromFile(AppPaths::bundlePath(name + "@2x", "png"));
    ASSERT_NE(one, nullptr) << name;
    ASSERT_NE(two, nullptr) << name;
    EXPECT_EQ(two->pixelWidth(), 2 * one->pixelWidth()) << name;
  }
  EXPECT_NE(Image::fromFile(AppPaths::bundlePath("uishadow_square", "png")), nullptr);
}
