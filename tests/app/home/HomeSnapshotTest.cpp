// A picture of the home page after the launch, with three songs: the strip
// is scrolled to the last tile, which sits centred under the logo, with the
// second tile cut by the left edge and the bar below. Written to the build
// folder as home_snapshot.png for a look; the test checks its key pixels.
#include <cairo.h>

#include "HomeFakes.h"
#include "app/controls/ControlsLook.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "platform/ui/Image.h"

using namespace tarvo;

namespace {

void writeShot(const std::string& name, uint32_t rgb) {
  auto img = Image::blank(470, 353);
  cairo_t* cr = cairo_create(img->surface());
  cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_arc(cr, 235, 176, 60, 0, 6.283);
  cairo_fill(cr);
  cairo_destroy(cr);
  ASSERT_TRUE(img->writeJPEG(HomeSongView::screenshotPath(name, ""), 95));
}

// Channel distance between a pixel and an expected colour.
int distance(uint32_t px, uint32_t rgb) {
  int d = 0;
  for (int shift : {16, 8, 0})
    d = std::max(d, std::abs(int((px >> shift) & 255) - int((rgb >> shift) & 255)));
  return d;
}

}  // namespace

TEST_F(HomeFixture, SnapshotOfTheHomePageWithThreeTiles) {
  const uint32_t colours[] = {0x3F72AF, 0x14A098, 0xE8505B};
  const char* names[] = {"0000", "0001", "20240101120000"};
  for (int i = 0; i < 3; ++i) {
    writeFile(songsDir() + "/" + names[i]);
    writeShot(names[i], colours[i]);
  }
  songs.locked["0001"] = true;
  auto page = std::make_shared<HomeView>();
  window->rootView().addSubview(page);
  page->launchsequence();
  advance(2.0);
  waitForPictures();
  ASSERT_FALSE(UIController::instance().launching);
  const std::string path = std::string(TARVO_BINARY_DIR) + "/home_snapshot.png";
  ASSERT_TRUE(window->snapshotPNG(path));
  ImageRef shot = window->render();
  ASSERT_TRUE(shot);
  // The last tile: x 277..747 on screen, strip at y 200.
  EXPECT_LT(distance(shot->pixel(330, 260), colours[2]), 24);
  EXPECT_LT(distance(shot->pixel(700, 500), colours[2]), 24);
  // The second tile ends at x 237, cut by the left edge; the gap follows.
  EXPECT_LT(distance(shot->pixel(150, 260), colours[1]), 24);
  EXPECT_GT(distance(shot->pixel(257, 260), colours[1]), 60);
  EXPECT_GT(distance(shot->pixel(257, 260), colours[2]), 60);
  // The bar: NEW on slate at the left of x 342..682, y 630..680.
  EXPECT_LT(distance(shot->pixel(346, 675), 0x54666B), 30);
}
