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
