// The song manager's adapter: the home page reaches the manager through
// AppServices, and the manager finds the app's current stage and screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/shell/AppServices.h"
#include "app/shell/SongManagerServices.h"
#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Screen.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace {

// Links the home page and the song manager through one adapter and checks both ends of the link,
// then that calls on the adapter change the manager's own save flag and song locks. The home
// folder is named after the process, and the shared objects are reset once TARVO_HOME points at
// it.
TEST(SongManagerServicesTest, ConnectsTheHomePageAndTheManager) {
  const auto home =
      std::filesystem::temp_directory_path() / ("tarvo_songservices_" + std::to_string(::getpid()));
  std::filesystem::create_directories(home / "Documents");
  setenv("TARVO_HOME", home.c_str(), 1);
  tarvo::AppPaths::resetForTests();
  tarvo::UserDefaults::resetForTests();
  MSongManager::resetForTests();
  DeviceSettings device;
  UIController::resetForTests(device);

  SongManagerServices services;
  services.install();
  ASSERT_EQ(AppServices::songs(), &services);
  EXPECT_EQ(&MSongManager::shell(), &services);
  EXPECT_EQ(services.getFilePath("0001"), tarvo::AppPaths::documents() + "/.data/tarvo/0001");
  EXPECT_EQ(services.getInstantDateFileName().size(), 14u);
  services.saveneeded();
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  services.songslockedupdate("0001", true);
  EXPECT_TRUE(MSongManager::instance().songsislocked("0001"));
  services.songslockedremove("0001");
  EXPECT_FALSE(services.songsislocked("0001"));

  EXPECT_EQ(services.currentstage(), nullptr);
  // The stage is looked up at each call: null before this assignment, then the very object the
  // controller owns.
  UIController::instance().stage = std::make_shared<MStage>(2);
  EXPECT_EQ(services.currentstage(), UIController::instance().stage.get());
  tarvo::Screen::setScale(2);
  EXPECT_EQ(services.screenscale(), 2);
  // The scale is shared by the whole process, so it goes back to 1.
  tarvo::Screen::setScale(1);
  EXPECT_GT(services.screenheight(), 0);
  UIController::instance().stage.reset();

  // The adapter is a local object, so its registration must end before it goes out of scope.
  services.uninstall();
  EXPECT_EQ(AppServices::songs(), nullptr);
  MSongManager::resetForTests();
  tarvo::UserDefaults::resetForTests();
  std::filesystem::remove_all(home);
  tarvo::AppPaths::resetForTests();
}

}  // namespace
