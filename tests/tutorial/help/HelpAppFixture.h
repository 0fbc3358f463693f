// The whole app as main builds it, its help popup at hand, with a fake link
// launcher; the guides of the bundle can be replaced by fixture documents.
#pragma once

#include <filesystem>

#include "platform/ui/GuidePdfWriter.h"
#include "platform/ui/URLOpener.h"
#include "stagetools/StageToolsAppFixture.h"
#include "tutorial/help/HelpInstaller.h"
#include "tutorial/help/HelpView.h"

struct HelpAppFixture : StageToolsAppFixture {
  std::shared_ptr<HelpView> help;
  std::vector<std::vector<std::string>> launched;

  void SetUp() override {
    StageToolsAppFixture::SetUp();
    tarvo::URLOpener::shared().setLauncher([this](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return true;
    });
  }
  void TearDown() override {
    help.reset();
    StageToolsAppFixture::TearDown();
    tarvo::URLOpener::shared().setLauncher({});
  }
  void launchWithHelp(double scale = 1) {
    launchWithTools(scale);
    help = app.assembly->help();
    ASSERT_NE(help, nullptr);
  }
  void openNewSongWithHelp(double scale = 1) {
    launchWithHelp(scale);
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
  }
  // The bundle's guide of that name replaced by `path` (or removed when empty).
  void replaceGuide(const std::string& name, const std::string& path) {
    const auto target = bundle / (name + ".pdf");
    std::filesystem::remove(target);
    if (!path.empty()) std::filesystem::copy_file(path, target);
  }
  std::string scratch(const std::string& name) const { return (home / name).string(); }
  // HELP on the page showing. The stage page shows its HELP corner only in
  // full screen, so the full-screen corner goes first when it is hidden.
  void openHelp() {
    if (UIController::instance().currentpage == 0) {
      press(*vc().homeview()->helpbutton());
    } else {
      if (bar->helpbutton()->alpha() < 0.01) {
        press(*bar->fullscreenbutton());
        advance(0.4);
      }
      press(*bar->helpbutton());
    }
    advance(0.3);
  }
  void openGuide(double wait = 0.5) {
    press(*help->morehelpbutton());
    advance(wait);
  }
};
