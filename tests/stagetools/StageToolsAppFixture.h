// The whole app as main builds it, with its stage tools, on the real engine
// (offline back end) with the recorders on its output and the controls acting
// on the current stage: launch, a new song's stage page at a screen scale,
// presses on views and pictures of the window.
#pragma once

#include <sndfile.h>

#include "app/shell/WholeAppFixture.h"
#include "audioengine/recording/LiveRecController.h"
#include "stagetools/strips/StageToolsView.h"

struct StageToolsAppFixture : WholeAppTest {
  // The stage tools of the running app (null before a launch).
  std::shared_ptr<StageToolsView> bar;

  void TearDown() override {
    bar.reset();
    WholeAppTest::TearDown();
  }
  void launch() {
    WholeAppTest::launch();
    // Live takes never wait on the disk's free space here.
    LiveRecController::instance().freeSpace = [] { return uint64_t{1} << 40; };
    bar = app.assembly->stageTools();
  }
  void launchWithTools(double scale = 1) {
    options.window.scale = scale;
    launch();
    ASSERT_NE(bar, nullptr);
  }
  // A fresh launch at that screen scale, on a new song's stage page.
  void openNewSong(double scale) {
    bar.reset();
    app.reset();
    launchWithTools(scale);
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1);
  }
  StageToolsCommandView& command() { return *bar->strips().command; }
  // Opens the song of that tile, which opens locked with one alert saying why.
  void openLockedWithAlert(const std::string& name) {
    tapTile(name);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    EXPECT_TRUE(UIController::instance().stage->locked);
    ASSERT_NE(tarvo::AlertView::current(), nullptr);
    EXPECT_EQ(tarvo::AlertView::queuedCount(), 0u);
  }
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
