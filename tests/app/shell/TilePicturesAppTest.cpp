// The songs' pictures in the whole app: one of more scans than a picture may
// have shows the placeholder while the others show theirs, and a quit reads
// none of the pictures still asked for.
#include "app/home/HeldWorkers.h"
#include "app/home/OpenedFiles.h"
#include "app/shell/WholeAppFixture.h"
#include "platform/ui/TestJpegs.h"

namespace {

struct TilePicturesAppTest : WholeAppTest {
  // The launch's fades, then the tiles' decoding on the shared queue.
  void settle() {
    for (int i = 0; i < 4; ++i) {
      advance(0.5);
      tarvo::DispatchQueue::global().waitIdle();
    }
    advance(0);
  }
};

TEST_F(TilePicturesAppTest, APictureOfTooManyScansShowsThePlaceholderBesideTheOthers) {
  launch();
  settle();
  app.reset();
  // Every other demo song's pictures, of either scale.
  const std::vector<uint8_t> bomb = manyScanJpeg(188, 141, 20000);
  for (int i = 1; i < 20; i += 2)
    for (const char* suffix : {"", "@2x"})
      std::ofstream(HomeSongView::screenshotPath(DemoSongsInstaller::formatimgname(i), suffix),
                    std::ios::binary)
          .write(reinterpret_cast<const char*>(bomb.data()), std::streamsize(bomb.size()));
  launch();
  settle();
  const tarvo::ImageRef placeholder = HomeSongView::placeholderImage();
  ASSERT_TRUE(placeholder);
  int bombs = 0, others = 0;
  for (HomeSongView* tile : vc().homeview()->tiles()) {
    if (!tile->imgloaded()) continue;
    SCOPED_TRACE(tile->filename());
    const bool isBomb = std::stoi(tile->filename()) % 2 == 1;
    ++(isBomb ? bombs : others);
    const tarvo::ImageRef shown = tile->getimgview()->image();
    ASSERT_TRUE(shown);
    // The placeholder's middle, or the demo's black picture.
    const uint32_t middle = shown->pixel(shown->pixelWidth() / 2, shown->pixelHeight() / 2);
    if (isBomb)
      EXPECT_EQ(middle, placeholder->pixel(placeholder->pixelWidth() / 2, placeholder->pixelHeight() / 2));
    else
      EXPECT_EQ(middle, 0xFF000000u);
  }
  EXPECT_GT(bombs, 0);
  EXPECT_GT(others, 0);
}

TEST_F(TilePicturesAppTest, TheQuitReadsNoPictureStillAskedFor) {
  launch();
  settle();
  app.reset();
  tarvo::DispatchQueue::global().waitIdle();
  OpenedFiles opened(shotsDir());
  ASSERT_TRUE(opened.watching());
  {
    HeldWorkers held;
    launch();
    int asked = 0;
    for (HomeSongView* tile : vc().homeview()->tiles()) asked += tile->imgloaded();
    ASSERT_GT(asked, 0) << "no tile asked for its picture";
    app.assembly->terminate();
  }
  tarvo::DispatchQueue::global().waitIdle();
  EXPECT_EQ(opened.take(), std::set<std::string>{});
}

}  // namespace
