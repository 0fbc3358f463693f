// Songs without a picture get one drawn from their files once the launch is
// over, whatever kept them from having one; and a tile shows the lock its
// song's stage opens with, also for a locked demo copied in under a new name.
#include "app/shell/WholeAppFixture.h"

namespace {

struct MissingPicturesAppTest : WholeAppTest {
  // The launch, the page's timer ticks that draw the pictures, then the
  // tiles' decoding on the shared queue.
  void settle(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      advance(0.5);
      tarvo::DispatchQueue::global().waitIdle();
    }
    advance(0);
  }
};

TEST_F(MissingPicturesAppTest, SongsWithoutAPictureGetOneAndTilesShowTheLockTheirStagesOpenWith) {
  launch();
  settle(1);
  struct Case {
    std::string name;
    bool locked;  // as the song file holds it
  };
  // A demo whose pictures are gone; a locked demo copied in without its
  // picture (the list of locks does not know it); an unlocked song saved
  // but never left (killed on its stage).
  const Case cases[] = {{"0019", true}, {"20250101120000", true}, {"20250101120001", false}};
  for (const char* suffix : {"", "@2x"}) fs::remove(shotsDir() + "/0019" + suffix + ".jpg");
  fs::copy_file(songsDir() + "/0007", songsDir() + "/20250101120000");
  ASSERT_TRUE(MSongManager::instance().song_duplicate(songsDir() + "/0003", songsDir() + "/20250101120001"));
  app.reset();
  tarvo::DispatchQueue::global().waitIdle();

  launch();
  settle(3);
  HomeView& home = *vc().homeview();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string shot = MSongManager::screenshotpath(c.name);
    EXPECT_TRUE(fs::exists(shot));
    HomeSongView* tile = home.showtile(c.name);
    ASSERT_NE(tile, nullptr);
    home.updatescreenshots();
    settle(0.5);
    EXPECT_EQ(tile->islocked(), c.locked);
    EXPECT_EQ(MSongManager::instance().songsislocked(c.name), c.locked);
    const tarvo::ImageRef shown = tile->getimgview()->image();
    ASSERT_TRUE(shown);
    const tarvo::ImageRef picture =
        tarvo::Image::fromFile(shot, 1, {double(shown->pixelWidth()), double(shown->pixelHeight())});
    ASSERT_TRUE(picture);
    EXPECT_EQ(shown->pixel(100, 100), picture->pixel(100, 100)) << "the tile shows the placeholder";
  }

  // The copied demo opens as its tile shows it.
  tapTile("20250101120000");
  ASSERT_EQ(UIController::instance().currentpage, 1);
  EXPECT_TRUE(UIController::instance().stage->locked);
  goHome();
  advance(0.5);
}

}  // namespace
