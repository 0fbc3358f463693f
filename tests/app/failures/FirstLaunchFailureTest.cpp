// A first launch whose demo songs cannot be installed says so once, keeps the
// first-launch flag unset and installs them at the next launch.
#include "app/AppSettingsKeys.h"
#include "app/failures/FailuresFixture.h"

TEST_F(FailuresTest, FailedDemoInstallSaysSoOnceAndIsTriedAgain) {
  replaceFolderByFile(songsDir());
  launch();
  EXPECT_FALSE(tarvo::UserDefaults::standard().boolForKey(AppSettingsKeys::kDemoSongsInstall));
  EXPECT_TRUE(vc().homeview()->songfiles().empty());
  expectAlertOnMount("could not be installed");
  EXPECT_EQ(tarvo::AlertView::queuedCount(), 0u);
  snapshotAlert("failures_first_launch");
  closeAlert();
  EXPECT_EQ(alert(), nullptr);

  app.reset();
  restoreFolder(songsDir());
  launch();
  EXPECT_TRUE(tarvo::UserDefaults::standard().boolForKey(AppSettingsKeys::kDemoSongsInstall));
  EXPECT_EQ(vc().homeview()->songfiles().size(), 20u);
  EXPECT_EQ(alert(), nullptr);
  for (int i = 0; i < 20; ++i)
    EXPECT_NE(MSongManager::readsong(songsDir() + "/" + DemoSongsInstaller::formatimgname(i)), nullptr) << i;
}

// Settings linked into a folder that is not there cannot be saved: every start
// says so in the window, and the demo songs go only into a songs folder that
// holds none, so a demo the user deleted stays deleted. A link made before its
// target (its folder there) gets the settings written there: no word, and the
// next start installs nothing.
TEST_F(FailuresTest, SettingsThatCannotBeKeptSaySoAndBringNoDeletedDemoBack) {
  struct Case {
    const char* what;
    const char* linkedFolder;  // under the home; made when `folderThere`
    bool folderThere;
  };
  const Case cases[] = {
      {"a link into a folder that is not there", "dotfiles-to-come", false},
      {"a link made before its target", "dotfiles", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.reset();
    tarvo::AlertView::resetForTests();
    fs::remove_all(songsDir());
    fs::remove_all(tarvo::AppPaths::config());
    fs::create_directories(tarvo::AppPaths::config());
    const fs::path folder = home / c.linkedFolder;
    if (c.folderThere) fs::create_directories(folder);
    fs::create_symlink(folder / "defaults.plist", tarvo::UserDefaults::path());
    tarvo::UserDefaults::resetForTests();

    launch();
    if (!c.folderThere) {
      expectAlertOnMount("cannot save its settings");
      snapshotAlert("failures_settings_not_kept");
      closeAlert();
    }
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(vc().homeview()->songfiles().size(), 20u) << "an empty songs folder gets the demos";
    EXPECT_EQ(fs::exists(folder / "defaults.plist"), c.folderThere);

    // The user deletes a demo; the next start, as a new process, reads the settings anew.
    app.reset();
    tarvo::AlertView::resetForTests();
    fs::remove(songsDir() + "/0003");
    tarvo::UserDefaults::resetForTests();
    launch();
    if (!c.folderThere) {
      expectAlertOnMount("cannot save its settings");
      closeAlert();
    }
    EXPECT_EQ(alert(), nullptr);
    EXPECT_FALSE(fs::exists(songsDir() + "/0003")) << "the deleted demo stays deleted";
    EXPECT_EQ(vc().homeview()->songfiles().size(), 19u);
    EXPECT_TRUE(fs::is_symlink(tarvo::UserDefaults::path()));
  }
}
