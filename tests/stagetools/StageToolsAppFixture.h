// The whole app with its stage tools installed as main installs them, on the
// real engine (offline back end) with the recorders on its output and the
// controls acting on the current stage: launch, a new song's stage page at a
// screen scale, presses on views and pictures of the window.
#pragma once

#include <sndfile.h>

#include <functional>

#include "app/shell/AppServices.h"
#include "app/shell/EngineServicesAdapter.h"
#include "app/shell/StageServicesAdapter.h"
#include "app/shell/WholeAppFixture.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "stagetools/strips/StageToolsInstaller.h"
#include "stagetools/strips/StageToolsView.h"

struct StageToolsAppFixture : RealServicesAppTest {
  std::shared_ptr<StageToolsView> bar;
  // As in main: the recorders hang on the engine's output.
  std::unique_ptr<EngineWiring> wiring;

  void SetUp() override {
    RealServicesAppTest::SetUp();
    LiveRecController::resetForTests();
    LiveRecController::instance().freeSpace = [] { return uint64_t{1} << 40; };
    wiring = std::make_unique<EngineWiring>(AudioEngine::instance(), Sequencer::instance());
    wiring->attach();
  }
  void TearDown() override {
    app.reset();
    bar.reset();
    AudioEngine::instance().stopEngine();
    wiring->detach();
    wiring.reset();
    LiveRecController::resetForTests();
    WholeAppTest::TearDown();
  }

  // `more` installs what else the test needs on the root view (popups).
  void launchWithTools(double scale = 1, std::function<void(ViewController&)> more = {}) {
    launchOptions = [this, scale, more](AppDelegate::LaunchOptions& o) {
      o.window.scale = scale;
      o.installStageTools = [this, more](ViewController& vc) {
        bar = StageToolsInstaller::install(vc);
        if (more) more(vc);
      };
    };
    launch();
    ASSERT_NE(bar, nullptr);
  }
  // A fresh launch at that screen scale, on a new song's stage page.
  void openNewSong(double scale, std::function<void(ViewController&)> more = {}) {
    app.reset();
    bar.reset();
    launchWithTools(scale, std::move(more));
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
  }
  StageToolsCommandView& command() { return *bar->strips().command; }
  // The popup of that class the installer put on the stage-popups mount.
  template <class Popup>
  std::shared_ptr<Popup> mountedpopup() {
    for (const auto& v : app->viewController()->mount(RootMount::StagePopups)->subviews())
      if (auto p = std::dynamic_pointer_cast<Popup>(v)) return p;
    return nullptr;
  }
  void press(const tarvo::View& v) {
    const tarvo::Rect b = v.bounds();
    tap(v.convertPointTo({b.midX(), b.midY()}, nullptr));
  }
  std::string snapshot(const std::string& name) {
    const std::string path = std::string(TARVO_BINARY_DIR) + "/" + name;
    EXPECT_TRUE(app->window()->snapshotPNG(path));
    return path;
  }
  static sf_count_t wavFrames(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return info.frames;
  }
};
