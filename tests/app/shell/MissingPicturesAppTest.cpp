// Songs without a picture get one drawn from their files once the launch is
// over, whatever kept them from having one, on their own kit set's
// background; and a tile shows the lock its song's stage opens with, also
// for a locked demo copied in under a new name.
#include "app/shell/WholeAppFixture.h"
#include "audioengine/kits/MKitManager.h"
#include "stagetools/kits/KitSetChoice.h"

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

// A song copied into the songs folder gets a picture on its own kit set's
// background, as its stage draws it when left, whichever set is in use.
TEST_F(MissingPicturesAppTest, ASongCopiedInGetsAPictureOnItsOwnKitSetsBackground) {
  launch();
  settle(1);
  MKitManager& kits = MKitManager::instance();
  const auto picture = [&](int set) {
    return tarvo::Image::named(kits.kitssets()[size_t(set)].stringFor("bgfilename") + ".jpg");
  };
  // Stage points of the background, clear of the song's floor.
  const std::pair<int, int> points[] = {{150, 80}, {500, 200}, {900, 120}};
  const auto distance = [](uint32_t a, uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16})
      d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return d;
  };
  // A set whose picture differs from the first set's at every point.
  int other = -1;
  for (int set = 1; set < kits.getsetscount() && other < 0; ++set) {
    const auto a = picture(0), b = picture(set);
    if (a && b && std::all_of(std::begin(points), std::end(points), [&](const auto& p) {
          return distance(a->pixel(p.first, p.second), b->pixel(p.first, p.second)) > 40;
        }))
      other = set;
  }
  ASSERT_GE(other, 0) << "no kit set's picture differs enough from the first one's";

  // A new song on that set, left: its stage draws its picture.
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(1.0);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  KitSetChoice::choose(other);
  MSongManager::instance().saveneeded();
  advance(1.0);
  const std::string name = MSongManager::instance().currentsongfilename();
  goHome();
  settle(1);
  const std::string drawnByItsStage = MSongManager::screenshotpath(name);
  ASSERT_TRUE(fs::exists(drawnByItsStage));

  // Copied in without a picture; the next start draws it, with another set in use.
  const std::string copy = "20250101120002";
  app.reset();
  tarvo::DispatchQueue::global().waitIdle();
  fs::copy_file(songsDir() + "/" + name, songsDir() + "/" + copy);
  launch();
  settle(3);
  ASSERT_NE(MKitManager::instance().setkitindex(), other) << "the copy's set is the set in use";
  ASSERT_TRUE(fs::exists(MSongManager::screenshotpath(copy)));

  const tarvo::ImageRef expected = tarvo::Image::fromFile(drawnByItsStage);
  const tarvo::ImageRef drawn = tarvo::Image::fromFile(MSongManager::screenshotpath(copy));
  ASSERT_TRUE(expected && drawn);
  ASSERT_EQ(drawn->pixelWidth(), expected->pixelWidth());
  // The picture shows the stage from x = 63 at K pixels a point.
  const double K = drawn->pixelHeight() / 768.0;
  for (const auto& [x, y] : points) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    const int px = int((x - 63) * K), py = int(y * K);
    EXPECT_LE(distance(drawn->pixel(px, py), expected->pixel(px, py)), 12);
  }
}

}  // namespace
