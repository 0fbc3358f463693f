// Pictures of the command bar at screen scale 1 and 2, written to the build
// folder (command_bar_1x.png, command_bar_2x.png: the bar with a margin) for
// a person to look at. The test checks that the bar sits centred at the top,
// that its ground shows around the kit-set title, that the title is drawn,
// that every picture button shows its picture, and that every set's title
// fits between the strip's arrows.
#include <cairo.h>

#include "CommandBarFixture.h"
#include "SnapshotSupport.h"
#include "app/controls/ControlsLook.h"
#include "platform/foundation/AppPaths.h"
#include "stage/song/MUndoManager.h"

using namespace tarvo;

namespace {

using snapshottest::distance;

// The part of `shot` (pixels) inside `r` (points) at `scale`, as a picture.
ImageRef crop(const ImageRef& shot, const Rect& r, double scale) {
  auto out = Image::blank(int(r.size.width * scale), int(r.size.height * scale), scale);
  cairo_t* cr = cairo_create(out->surface());
  cairo_set_source_surface(cr, shot->surface(), -r.origin.x * scale, -r.origin.y * scale);
  cairo_paint(cr);
  cairo_destroy(cr);
  return out;
}

}  // namespace

TEST_F(CommandBarFixture, SnapshotsAtScaleOneAndTwo) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    const std::unique_ptr<Window> shotwindowowner = tabletwindow(scale);
    Window& shotwindow = *shotwindowowner;
    UIController::setFreeSpaceOverrideForTests(100000);
    stage->locked = true;  // FILE in red
    shotwindow.rootView().setBackgroundColor(Color::gray(0.35));
    auto commandbar = std::make_shared<StageToolsCommandView>();
    shotwindow.rootView().addSubview(commandbar);
    commandbar->setAlpha(1);
    commandbar->show();
    stage->undomanager().addundo();  // UNDO enabled

    const Rect f = commandbar->frame();
    EXPECT_DOUBLE_EQ(f.midX(), 512);
    EXPECT_DOUBLE_EQ(f.minY(), 0);
    EXPECT_DOUBLE_EQ(f.size.width, 300 + StageToolsCommandView::kTabletStripWidth + 65);

    ImageRef shot = shotwindow.render();
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->pixelWidth(), int(1024 * scale));
    const std::string path =
        std::string(TARVO_BINARY_DIR) + "/command_bar_" + std::to_string(int(scale)) + "x.png";
    ASSERT_TRUE(
        crop(shot, Rect{f.minX() - 10, 0, f.size.width + 20, f.size.height + 10}, scale)->writePNG(path));
    auto px = [&](double x, double y) { return shot->pixel(int((f.minX() + x) * scale), int(y * scale)); };

    // The ground shows between the arrow tabs, above and below the title.
    const double stripx = 150, stripw = StageToolsCommandView::kTabletStripWidth;
    const Color cream = ControlsLook::rgb(219, 202, 181);
    EXPECT_LT(distance(px(stripx + 40, 4), cream), 40);
    EXPECT_LT(distance(px(stripx + stripw - 40, 44), cream), 40);
    // The title "SOFT MALLETS": some of the strip's middle row is dark.
    int dark = 0;
    for (double x = stripx + 30; x < stripx + stripw - 30; x += 1)
      if (distance(px(x, 25), cream) > 80) ++dark;
    EXPECT_GT(dark, 10);
    // Each picture button shows more than its ground at its centre.
    for (MButton* b : {commandbar->playpausebutton(), commandbar->recbutton(), commandbar->filebutton(),
                       commandbar->mixerbutton(), commandbar->settingsbutton()}) {
      const Rect bf = b->frame();
      EXPECT_GT(distance(px(bf.midX(), bf.midY() - 10), b->backgroundColor()), 30) << b->role();
    }
    // FX and UNDO: their titles are drawn on their ground.
    for (MButton* b : {commandbar->fxbutton(), commandbar->undobutton()}) {
      const Rect bf = b->frame();
      int ink = 0;
      for (double x = bf.minX() + 5; x < bf.maxX() - 5; x += 1)
        if (distance(px(x, bf.midY()), b->backgroundColor()) > 60) ++ink;
      EXPECT_GT(ink, 3) << b->role();
    }
    // Every set's title fits between the arrow tabs.
    if (scale == 1) {
      MKitManager& kits = MKitManager::instance();
      for (int i = 0; i < kits.getsetscount(); ++i) {
        kits.setSetkitindex(i);
        commandbar->kitsstrip()->setsselect();
        shot = shotwindow.render();
        for (double x : {stripx + StageToolsKitSetsStrip::kArrowWidth + 1,
                         stripx + stripw - StageToolsKitSetsStrip::kArrowWidth - 2})
          for (double y = 10; y < 40; y += 1)
            EXPECT_LT(distance(px(x, y), cream), 40) << kits.getsetsnameatindex(i) << " at " << x << "," << y;
      }
      kits.setSetkitindex(0);
    }
    commandbar->removeFromSuperview();
  }
  Screen::setScale(1);
}

TEST(CommandBarPictures, EveryPictureTheBarNamesIsInTheBundleAtBothScales) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  AppPaths::resetForTests();
  for (const std::string name : {"command_bg", "pause", "play", "rec_off", "rec_on", "lock_off", "lock_on",
                                 "mixer", "settings", "arrow_left_light", "arrow_right_light"}) {
    ImageRef one = Image::fromFile(AppPaths::bundlePath(name, "png"));
    ImageRef two = Image::fromFile(AppPaths::bundlePath(name + "@2x", "png"));
    ASSERT_NE(one, nullptr) << name;
    ASSERT_NE(two, nullptr) << name;
    EXPECT_EQ(two->pixelWidth(), 2 * one->pixelWidth()) << name;
    EXPECT_EQ(two->pixelHeight(), 2 * one->pixelHeight()) << name;
  }
}
