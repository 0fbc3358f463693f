// The demo songs as the home page opens them (locked, in full screen) and
// with the tools shown: no object of theirs lies under a control of the stage
// page, so that a click on any of them reaches the stage. Each object's shape
// is sampled on a grid; every point inside it that lies in the window must hit
// the stage, not a control over it.
#include <gtest/gtest.h>

#include <chipmunk/chipmunk.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "app/shell/DemoSongsInstaller.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace {

namespace fs = std::filesystem;

struct DemoControls : StageToolsAppFixture {
  void SetUp() override {
    StageToolsAppFixture::SetUp();
    // The bundle's real demo songs in place of the fixture's one-ball songs.
    for (const std::string& r : DemoSongsInstaller::installlist(false)) {
      fs::remove(bundle / r);
      fs::copy_file(fs::path(TARVO_BUILD_RESOURCES) / r, bundle / r);
    }
  }

  // Whether a touch on the view reaches the stage: the stage and what lies in
  // it, and the tools' bar itself, which hands the touches on its empty parts
  // on to the stage.
  bool onstage(const tarvo::View* v) {
    if (v == bar.get()) return true;
    const tarvo::View* stage = vc().mount(RootMount::Stage);
    for (; v; v = v->superview())
      if (v == stage) return true;
    return false;
  }

  // The objects' points that land on a control instead of the stage, one line each.
  std::string covered(const std::string& song, const char* how) {
    std::ostringstream out;
    MStage& stage = *UIController::instance().stage;
    tarvo::View& root = app->window()->rootView();
    const tarvo::Rect window = root.bounds();
    for (const auto& o : stage.objects()) {
      if (!o->shape) continue;
      const cpBB bb = cpShapeGetBB(o->shape);
      const int steps = 16;
      for (int i = 0; i <= steps; ++i)
        for (int j = 0; j <= steps; ++j) {
          const cpVect p = cpv(bb.l + (bb.r - bb.l) * i / steps, bb.b + (bb.t - bb.b) * j / steps);
          cpPointQueryInfo info;
          if (cpShapePointQuery(o->shape, p, &info) > 0) continue;
          const cpVect v = stage.worldToStageView(cpv(p.x, MStage::kWorldHeight - p.y));
          const tarvo::Point at{v.x, v.y};
          if (!window.contains(at)) continue;
          const auto hit = root.hitTest(at);
          if (hit && !onstage(hit.get())) {
            const auto& view = *hit;
            const cpVect lo = stage.worldToStageView(cpv(bb.l, MStage::kWorldHeight - bb.b));
            const cpVect hi = stage.worldToStageView(cpv(bb.r, MStage::kWorldHeight - bb.t));
            out << song << " (" << how << "): object " << o->ID << " of kind " << o->shape_type << " at ("
                << at.x << ", " << at.y << ") lies under a " << typeid(view).name() << " (the object spans x "
                << lo.x << ".." << hi.x << ", y " << hi.y << ".." << lo.y << ")\n";
            i = j = steps + 1;  // one line per object
          }
        }
    }
    return out.str();
  }
};

TEST_F(DemoControls, NoDemoObjectLiesUnderAControlInFullScreenOrWithTheTools) {
  launchWithTools(1);
  const auto& resources = DemoSongsInstaller::installlist(false);
  ASSERT_EQ(resources.size(), 20u);
  std::string found;
  for (size_t i = 0; i < resources.size(); ++i) {
    const std::string name = DemoSongsInstaller::formatimgname(int(i));
    const std::string song = name + " (from " + resources[i] + ")";
    NotificationCenter::defaultCenter().post(AppNotifications::kSongLoadUpdate, name);
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 1) << song;
    ASSERT_TRUE(UIController::instance().stage->locked) << song;
    ASSERT_TRUE(UIController::instance().stagefullscreen) << song << " opens in full screen";
    found += covered(song, "full screen");
    if (i == 0) snapshottest::shoot(*app->window(), "demo_fullscreen", 1);
    bar->fullscreen();
    advance(1.0);
    ASSERT_FALSE(UIController::instance().stagefullscreen) << song;
    found += covered(song, "windowed");
    if (i == 0) snapshottest::shoot(*app->window(), "demo_windowed", 1);
    goHome();
    advance(1.0);
    ASSERT_EQ(UIController::instance().currentpage, 0) << song;
  }
  EXPECT_EQ(found, "");
}

// The first demo at scale 2, in full screen and with its tools, for a person to look at.
TEST_F(DemoControls, PicturesAtScaleTwo) {
  launchWithTools(2);
  NotificationCenter::defaultCenter().post(AppNotifications::kSongLoadUpdate, std::string("0000"));
  advance(1.0);
  ASSERT_TRUE(UIController::instance().stagefullscreen);
  EXPECT_EQ(covered("0000", "full screen"), "");
  snapshottest::shoot(*app->window(), "demo_fullscreen", 2);
  bar->fullscreen();
  advance(1.0);
  EXPECT_EQ(covered("0000", "windowed"), "");
  snapshottest::shoot(*app->window(), "demo_windowed", 2);
}

}  // namespace
