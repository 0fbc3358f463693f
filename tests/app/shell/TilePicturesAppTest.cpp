// The songs' pictures in the whole app: one of more scans than a picture may
// have shows the placeholder while the others show theirs, and a quit reads
// none of the pictures still asked for; a ball on the stage's right edge is
// drawn as it is, the strip past the edge showing the background.
#include "app/home/HeldWorkers.h"
#include "app/home/OpenedFiles.h"
#include "app/shell/WholeAppFixture.h"
#include "audioengine/kits/MKitManager.h"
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

// The picture of a song left with a ball on the view's right edge, in a
// window of that many pixels. The picture reaches past the stage's right
// edge: that strip shows the background carried on, not the ball smeared
// into a bar.
struct TilePictureEdgeAppTest : TilePicturesAppTest, ::testing::WithParamInterface<tarvo::Size> {};

TEST_P(TilePictureEdgeAppTest, ABallOnTheRightEdgeIsNotSmearedOverTheStripPastIt) {
  options.window.scale = tarvo::Window::letterbox({1024, 768}, GetParam()).size.width / 1024;
  launch();
  settle();
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(1.0);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  MStage& stage = *UIController::instance().stage;
  const double row = 300;  // stage points
  const cpVect centre = stage.stageViewToWorld(cpv(1024, row));
  ASSERT_TRUE(stage.objectsadd(MObjectBasic::make(&stage, 0, 1, centre, 1.5f)));
  const std::string name = MSongManager::instance().currentsongfilename();
  MSongManager::instance().saveneeded();
  goHome();
  settle();
  const tarvo::ImageRef drawn = tarvo::Image::fromFile(MSongManager::screenshotpath(name));
  ASSERT_TRUE(drawn);
  drawn->writePNG(std::string(TARVO_BINARY_DIR) + "/tile_ball_on_edge_" +
                  std::to_string(int(GetParam().width)) + ".png");  // for inspection

  MKitManager& kits = MKitManager::instance();
  const tarvo::ImageRef background =
      tarvo::Image::named(kits.kitssets()[size_t(kits.setkitindex())].stringFor("bgfilename") + ".jpg");
  ASSERT_TRUE(background);
  const auto distance = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16})
      d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return d;
  };
  // The picture shows the stage from x = 63 at K pixels a point.
  const double K = drawn->pixelHeight() / 768.0;
  const int y = int(row * K), edge = int((1024 - 63) * K);
  ASSERT_LT(edge + 4, drawn->pixelWidth()) << "the picture ends at the stage's edge";
  const uint32_t edgeBackground = background->pixel(1023, int(row));
  ASSERT_GT(distance(drawn->pixel(edge - 3, y), background->pixel(1020, int(row))), 40)
      << "the ball is not drawn";
  for (int x = edge + 2; x < drawn->pixelWidth(); x += 4)
    EXPECT_LE(distance(drawn->pixel(x, y), edgeBackground), 16)
        << "column " << x << " of " << drawn->pixelWidth();
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, TilePictureEdgeAppTest,
                         ::testing::Values(tarvo::Size{1024, 768}, tarvo::Size{2560, 1600}),
                         [](const auto& info) {
                           return std::to_string(int(info.param.width)) + "x" +
                                  std::to_string(int(info.param.height));
                         });

}  // namespace
