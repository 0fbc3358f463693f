// First-launch installation: folders, install lists, renaming, lock marks,
// screenshots by screen scale, and a second launch that changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

#include "app/AppSettingsKeys.h"
#include "app/shell/ShellFakes.h"
#include "stage/StageNotifications.h"
#include "stage/StageSettingsKeys.h"

namespace fs = std::filesystem;
using tarvo::UserDefaults;

// Covers each width of number: zeros fill up to four digits (7 gives "0007", 0 gives "0000"), and
// a number that already has four, such as 1234, gets none.
TEST(DemoSongsNames, FourDigitNames) {
  const std::pair<int, const char*> cases[] = {{0, "0000"},   {7, "0007"},   {12, "0012"},  {99, "0099"},
                                               {123, "0123"}, {999, "0999"}, {1234, "1234"}};
  for (const auto& [n, want] : cases) EXPECT_EQ(DemoSongsInstaller::formatimgname(n), want) << n;
}

TEST(DemoSongsNames, InstallLists) {
  const auto& normal = DemoSongsInstaller::installlist(false);
  const auto& light = DemoSongsInstaller::installlist(true);
  // The sizes are asserted, not just expected, because the lines below index into the lists and
  // would read past the end of a shorter one.
  ASSERT_EQ(normal.size(), 20u);
  ASSERT_EQ(light.size(), 8u);
  // A list maps a position to a resource, and the two numbers can differ: position 4 holds
  // resource 0005, position 6 holds 0018.
  EXPECT_EQ(normal[4], "0005");
  EXPECT_EQ(normal[6], "0018");
  EXPECT_EQ(light[2], "0004");
  // Every resource of the normal list appears once.
  std::set<std::string> names(normal.begin(), normal.end());
  // A set drops repeats, so 20 names left from 20 entries means no resource is listed twice.
  EXPECT_EQ(names.size(), 20u);
}

struct InstallTest : ShellFixture {};

// A folder the app does not write (.data/recording: what the user keeps
// there is theirs) stays as it is.
TEST_F(InstallTest, FoldersAreMadeAndOthersLeftAlone) {
  const std::string data = tarvo::AppPaths::documents() + "/.data";
  // This makes .data itself as well, so createfolders() runs here with its parent folder and a
  // stranger's subfolder already in place.
  fs::create_directories(data + "/recording/frames");
  writeFile(data + "/recording/frames/1.png");
  DemoSongsInstaller::createfolders();
  for (const char* f : {"tarvo", "screenshot", "images"}) EXPECT_TRUE(fs::is_directory(data + "/" + f)) << f;
  EXPECT_TRUE(fs::is_regular_file(data + "/recording/frames/1.png"));
}

TEST_F(InstallTest, NormalListRenamesLocksAndNumbersFrom25) {
  tarvo::Screen::setScale(2);
  // The recorder has to exist before the install starts, or a notification posted meanwhile would
  // be missed and the empty check at the end would prove nothing.
  NoteRecorder notes({StageNotifications::kScreenshotCreated});
  DemoSongsInstaller::createfolders();
  DemoSongsInstaller::demosongsinstall(false);
  // The install is finished only once the global queue is idle; the clock then moves on so that
  // late notifications can arrive before they are counted.
  tarvo::DispatchQueue::global().waitIdle();
  advance(0.1);
  for (int i = 0; i < 20; ++i) {
    const std::string n = DemoSongsInstaller::formatimgname(i);
    // The installed file is named by its position, while its content tells which resource it came
    // from: position 4 becomes file 0004 and reads "song 0005".
    EXPECT_EQ(read(songsDir() + "/" + n), "song " + DemoSongsInstaller::installlist(false)[i]) << n;
    EXPECT_TRUE(fs::exists(shotsDir() + "/" + n + "@2x.jpg")) << n;
    EXPECT_FALSE(fs::exists(shotsDir() + "/" + n + ".jpg")) << n;
    EXPECT_TRUE(songs.songsislocked(n)) << n;
  }
  EXPECT_EQ(read(songsDir() + "/0004"), "song 0005");
  EXPECT_EQ(read(songsDir() + "/0006"), "song 0018");
  // The demos take 0000 to 0019, so a counter of 25 lies beyond every installed name.
  EXPECT_EQ(UserDefaults::standard().integerForKey(StageSettingsKeys::kSongNumberInc), 25);
  EXPECT_TRUE(notes.notes.empty());
}

TEST_F(InstallTest, LightListInstallsEightSongs) {
  DemoSongsInstaller::createfolders();
  DemoSongsInstaller::demosongsinstall(true);
  tarvo::DispatchQueue::global().waitIdle();
  size_t count = 0;
  // The cast to void only keeps the unused loop variable from raising a warning; the loop just
  // counts entries.
  for (const auto& e : fs::directory_iterator(songsDir())) (void)e, ++count;
  EXPECT_EQ(count, 8u);
  EXPECT_EQ(read(songsDir() + "/0002"), "song 0004");
  // Eight songs fill 0000 to 0007, which makes 0008 the first name that must stay free.
  EXPECT_FALSE(fs::exists(songsDir() + "/0008"));
}

TEST_F(InstallTest, ScaleOneWritesSmallScreenshotsAndAnnouncesEach) {
  tarvo::Screen::setScale(1);
  NoteRecorder notes({StageNotifications::kScreenshotCreated});
  DemoSongsInstaller::createfolders();
  DemoSongsInstaller::demosongsinstall(false);
  tarvo::DispatchQueue::global().waitIdle();
  advance(0.1);
  EXPECT_EQ(notes.notes.size(), 20u);
  // Twenty notes could still hold repeats; twenty distinct names among them show that each
  // screenshot was announced exactly once.
  std::set<std::string> announced;
  for (const auto& n : notes.notes) announced.insert(n.object.asString());
  EXPECT_EQ(announced.size(), 20u);
  auto img = tarvo::Image::fromFile(shotsDir() + "/0013.jpg");
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->pixelWidth(), 470);
  EXPECT_EQ(img->pixelHeight(), 353);
}

TEST_F(InstallTest, ExistingTargetIsKept) {
  DemoSongsInstaller::createfolders();
  // Written after the folders are made and before the install, with content no demo has, so an
  // overwrite would show.
  writeFile(songsDir() + "/0003", "mine");
  DemoSongsInstaller::demosongsinstall(false);
  tarvo::DispatchQueue::global().waitIdle();
  EXPECT_EQ(read(songsDir() + "/0003"), "mine");
  EXPECT_EQ(read(songsDir() + "/0002"), "song 0002");
}

TEST_F(InstallTest, MissingResourcesAreSkipped) {
  fs::remove(bundle / "0007");
  fs::remove(bundle / "0009@2x.jpg");
  DemoSongsInstaller::createfolders();
  DemoSongsInstaller::demosongsinstall(false);
  tarvo::DispatchQueue::global().waitIdle();
  // A missing resource leaves a gap at its position and later songs do not move up: 0010 is absent
  // while 0011 is there.
  EXPECT_FALSE(fs::exists(songsDir() + "/0010"));  // position 10 is resource 0007
  EXPECT_TRUE(fs::exists(songsDir() + "/0009"));
  // The song at position 9 is installed even though its screenshot is not, so the two are handled
  // separately.
  EXPECT_FALSE(fs::exists(shotsDir() + "/0009@2x.jpg"));
  EXPECT_TRUE(fs::exists(songsDir() + "/0011"));
}

TEST_F(InstallTest, FirstLaunchOnceThenNothing) {
  DemoSongsInstaller::createfolders();
  int offs = 0;
  EXPECT_TRUE(DemoSongsInstaller::firstlaunchcheck(false, [&] { ++offs; }));
  // The callback changes offs by reference, so the count is read only after the queue has come to
  // rest.
  tarvo::DispatchQueue::global().waitIdle();
  EXPECT_EQ(offs, 1);
  EXPECT_EQ(UserDefaults::standard().integerForKey(AppSettingsKeys::kRateItCount), 1);
  EXPECT_TRUE(UserDefaults::standard().boolForKey(AppSettingsKeys::kDemoSongsInstall));
  // The user deletes a demo and has made songs since.
  fs::remove(songsDir() + "/0005");
  // The value 31 differs from the 25 an install leaves, and the locks are cleared next, so a
  // second install would show in either.
  UserDefaults::standard().setInteger(StageSettingsKeys::kSongNumberInc, 31);
  songs.locked.clear();
  EXPECT_FALSE(DemoSongsInstaller::firstlaunchcheck(false, [&] { ++offs; }));
  EXPECT_EQ(offs, 1);
  EXPECT_FALSE(fs::exists(songsDir() + "/0005"));
  EXPECT_EQ(UserDefaults::standard().integerForKey(StageSettingsKeys::kSongNumberInc), 31);
  EXPECT_TRUE(songs.locked.empty());
}

// Only a start without any settings file is a first launch: settings that are
// there but cannot be read (too large, not a file, damaged) leave the user's
// songs as they are, in this run and the next.
TEST_F(InstallTest, OnlyAStartWithoutSettingsInstallsTheDemos) {
  const std::string file = UserDefaults::path();
  struct Case {
    const char* what;
    std::function<void()> make;
    bool installs;
  };
  const std::vector<Case> cases = {
      {"no settings file", [] {}, true},
      {"a settings file too large to read",
       [&] {
         // The temporary stream closes at the end of this statement, so the file exists when it is
         // stretched to one byte over the limit.
         std::ofstream(file) << "x";
         fs::resize_file(file, UserDefaults::kMaxFileBytes + 1);
       },
       false},
      {"a folder where the settings file would be", [&] { fs::create_directories(file + "/inside"); }, false},
      {"a damaged settings file", [&] { std::ofstream(file) << "bplist00 damaged"; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case starts with an empty settings folder and no songs; the folder must be back before
    // make() writes into it.
    fs::remove_all(tarvo::AppPaths::config());
    fs::create_directories(tarvo::AppPaths::config());
    fs::remove_all(songsDir());
    DemoSongsInstaller::createfolders();
    c.make();
    for (int launch = 1; launch <= 2; ++launch) {
      SCOPED_TRACE(launch);
      // Resetting the settings before each pass imitates a restart, so the second launch depends
      // on what the first one left behind.
      UserDefaults::resetForTests();
      int offs = 0;
      // Only the case without settings installs, and only at launch 1; by launch 2 the first run
      // has left its mark.
      const bool installs = c.installs && launch == 1;
      EXPECT_EQ(DemoSongsInstaller::firstlaunchcheck(false, [&] { ++offs; }), installs);
      tarvo::DispatchQueue::global().waitIdle();
      EXPECT_EQ(offs, installs ? 1 : 0);
      size_t count = 0;
      for (const auto& e : fs::directory_iterator(songsDir())) (void)e, ++count;
      // With an install the count is 20, then 19 because one demo is deleted after the first pass
      // and must not return; the other cases stay at 0.
      EXPECT_EQ(count, c.installs ? (launch == 1 ? 20u : 19u) : 0u);
      // The user deletes a demo after the first launch.
      fs::remove(songsDir() + "/0005");
    }
  }
}
