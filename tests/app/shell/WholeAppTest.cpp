// The whole app: first launch, the demo songs, the stage page and home.
#include "app/shell/LockedChangesQuestion.h"
#include "app/shell/WholeAppFixture.h"

TEST_F(WholeAppTest, FirstLaunchSongsStagePageAndHome) {
  launch();
  MSongManager& m = MSongManager::instance();
  // First launch: 20 locked demo songs with their screenshots, listed on the home page.
  ASSERT_EQ(vc().homeview()->songfiles().size(), 20u);
  for (int i = 0; i < 20; ++i) {
    const std::string n = DemoSongsInstaller::formatimgname(i);
    EXPECT_TRUE(fs::exists(songsDir() + "/" + n)) << n;
    EXPECT_TRUE(fs::exists(shotsDir() + "/" + n + "@2x.jpg")) << n;
    EXPECT_TRUE(m.songsislocked(n)) << n;
    EXPECT_EQ(vc().homeview()->songfiles()[size_t(i)], n);
    HomeSongView* tile = vc().homeview()->showtile(n);
    ASSERT_NE(tile, nullptr) << n;
    EXPECT_EQ(tile->index(), i);
    EXPECT_TRUE(tile->islocked());
  }
  vc().homeview()->updatescrolloffset(false);  // back where the launch left it
  ASSERT_NE(vc().homestage(), nullptr);
  EXPECT_FALSE(vc().homestage()->objects().empty());
  // Pictures of the two pages for a person to look at (build folder).
  EXPECT_TRUE(app->window()->snapshotPNG(std::string(TARVO_BINARY_DIR) + "/shell_home.png"));

  // A tap on a tile opens that song playing on the stage page.
  tapTile("0007");
  ASSERT_EQ(UIController::instance().currentpage, 1);
  ASSERT_NE(UIController::instance().stage, nullptr);
  MStage& demo = *UIController::instance().stage;
  EXPECT_EQ(m.currentsongfilename(), "0007");
  EXPECT_TRUE(demo.locked);
  EXPECT_FALSE(demo.paused);
  // A tap on the stage places a ball, which sounds when it lands.
  EXPECT_GT(placeBallAndListen(demo), 0.001f);

  // Home: asked whether to keep the ball as a new song, the changes are left,
  // and the locked demo is left as it was.
  const auto demotime = fs::last_write_time(songsDir() + "/0007");
  goHome();
  advance(0.5);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  tarvo::AlertView::current()->dismiss(LockedChangesQuestion::kLeave);
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_EQ(fs::last_write_time(songsDir() + "/0007"), demotime);

  // A new song has its floor line; going home saves it and takes its screenshot.
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(0.5);
  ASSERT_NE(UIController::instance().stage, nullptr);
  MStage& fresh = *UIController::instance().stage;
  bool floor = false;
  for (const auto& o : fresh.objects()) floor = floor || o->kind() == ObjectKind::Line;
  EXPECT_TRUE(floor);
  const std::string name = m.currentsongfilename();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(vc().homeview()->tiles().back()->filename(), name);
  EXPECT_GT(placeBallAndListen(fresh), 0.001f);
  EXPECT_TRUE(app->window()->snapshotPNG(std::string(TARVO_BINARY_DIR) + "/shell_stage.png"));
  fs::remove(MSongManager::screenshotpath(name));
  goHome();
  advance(0.5);
  EXPECT_TRUE(fs::exists(MSongManager::screenshotpath(name)));
  auto saved = MSongManager::readsong(m.getFilePath(name));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(UIController::instance().currentpage, 0);

  // A second launch changes nothing on disk (once the first launch's small
  // pictures and the new song's save are written).
  tarvo::DispatchQueue::global().waitIdle();
  m.waitforwrites();
  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::recursive_directory_iterator(tarvo::AppPaths::documents()))
    if (e.path().filename() != "homestage") before[e.path().string()] = fs::last_write_time(e.path());
  app.reset();
  launch();
  tarvo::DispatchQueue::global().waitIdle();
  std::map<std::string, fs::file_time_type> after;
  for (const auto& e : fs::recursive_directory_iterator(tarvo::AppPaths::documents()))
    if (e.path().filename() != "homestage") after[e.path().string()] = fs::last_write_time(e.path());
  EXPECT_EQ(before, after);
  EXPECT_EQ(vc().homeview()->songfiles().size(), 21u);
}
