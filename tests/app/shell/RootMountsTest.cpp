// The root view's named mounts: their order, and touches through the window:
// an empty part of any mount lets the touch reach the page below (the stage's
// touch handler, the home page's buttons), content on a mount takes its own
// touches, the shown dimming layer takes the taps over the stage, and alerts
// show above every mount.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/AppNotifications.h"
#include "app/controls/PopupBgView.h"
#include "app/home/HomeAboutView.h"
#include "app/home/HomeOptionsView.h"
#include "app/home/HomeView.h"
#include "app/shell/ShellFakes.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"

using tarvo::Point;
using tarvo::Rect;

namespace {

struct RootMountsTest : ShellFixture {
  void TearDown() override {
    tarvo::AlertView::resetForTests();
    ShellFixture::TearDown();
  }
  // The stage page with a song open, placing circles on empty space; they
  // float where they are put.
  MStage& openstage() {
    launch();
    advance(2.0);
    vc->home_load("0001");
    advance(0.5);
    MStage& stage = *UIController::instance().stage;
    stage.physic_shape_type = 0;
    stage.physic_transform_ratio = 1.5f;
    cpSpaceSetGravity(stage.space(), cpvzero);
    return stage;
  }
  size_t indexInRoot(const tarvo::View* v) const {
    const auto& subs = vc->view().subviews();
    auto it = std::find_if(subs.begin(), subs.end(), [v](const auto& s) { return s.get() == v; });
    return size_t(it - subs.begin());
  }
};

}  // namespace

TEST_F(RootMountsTest, MountsSpanTheWindowBackToFront) {
  launch();
  EXPECT_EQ(vc->mount(RootMount::Stage), vc->stageview());
  size_t last = 0;
  for (RootMount m : kRootMounts) {
    SCOPED_TRACE(static_cast<int>(m));
    tarvo::View* v = vc->mount(m);
    ASSERT_NE(v, nullptr);
    const size_t index = indexInRoot(v);
    ASSERT_LT(index, vc->view().subviews().size());
    if (m != RootMount::Stage) {
      EXPECT_GT(index, last);
      EXPECT_EQ(v->frame(), (Rect{0, 0, 1024, 768}));
      EXPECT_EQ(v->backgroundColor().a, 0);
    }
    last = index;
  }
  // The alerts' mount is the topmost; the dimming layer hangs on its own mount.
  EXPECT_EQ(vc->view().subviews().back().get(), vc->mount(RootMount::Alerts));
  ASSERT_NE(vc->popupbgview(), nullptr);
  EXPECT_EQ(vc->popupbgview()->superview(), vc->mount(RootMount::Dim));
  // The home page's popups stay below the dimming layer.
  int homepopups = 0;
  for (const auto& v : vc->view().subviews())
    if (dynamic_cast<HomeOptionsView*>(v.get()) || dynamic_cast<HomeAboutView*>(v.get())) {
      ++homepopups;
      EXPECT_LT(indexInRoot(v.get()), indexInRoot(vc->mount(RootMount::Dim)));
    }
  EXPECT_EQ(homepopups, 2);
}

TEST_F(RootMountsTest, NoMountsBeforeTheViewLoads) {
  ViewController::Services s;
  s.fillimagecache = false;
  ViewController unloaded(*window, s);
  for (RootMount m : kRootMounts) EXPECT_EQ(unloaded.mount(m), nullptr);
  EXPECT_EQ(unloaded.popupbgview(), nullptr);
}

TEST_F(RootMountsTest, EmptyPartsOfEveryMountLetTouchesReachTheStage) {
  MStage& stage = openstage();
  // Spots far enough apart that a new circle never lands on an earlier one.
  const Point spots[] = {{200, 250}, {500, 250}, {800, 250}, {200, 550}, {500, 550}, {800, 550}};
  size_t spot = 0;
  for (RootMount m : kRootMounts) {
    if (m == RootMount::Stage) continue;
    SCOPED_TRACE(static_cast<int>(m));
    // Some content in a corner of the mount.
    int taps = 0;
    auto content = std::make_shared<tarvo::Button>(Rect{0, 0, 100, 100});
    content->addTarget(tarvo::ControlEvent::TouchUpInside, [&taps](tarvo::Control&) { ++taps; });
    vc->mount(m)->addSubview(content);
    const size_t before = stage.objects().size();
    // An empty part: the stage places a circle there.
    window->tap(spots[spot++]);
    advance(0.5);
    EXPECT_EQ(stage.objects().size(), before + 1);
    EXPECT_EQ(taps, 0);
    // The content takes its own touch, and the stage gets nothing.
    window->tap({50, 50});
    advance(0.5);
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(stage.objects().size(), before + 1);
    content->removeTargets(tarvo::ControlEvent::TouchUpInside);
    content->removeFromSuperview();
  }
}

TEST_F(RootMountsTest, HomePageButtonsAreReachedThroughTheMounts) {
  launch();
  advance(2.0);
  NoteRecorder notes({AppNotifications::kHomeNew});
  const tarvo::View* b = vc->homeview()->newbutton();
  window->tap(b->convertPointTo({b->bounds().midX(), b->bounds().midY()}, nullptr));
  EXPECT_EQ(notes.names(), std::vector<std::string>{AppNotifications::kHomeNew});
}

TEST_F(RootMountsTest, TheShownDimmingLayerTakesTheTapsOverTheStage) {
  MStage& stage = openstage();
  UIController::instance().currentpopup = POPUP_MIXER;
  NoteRecorder notes({AppNotifications::kStagetoolsmixerHide});
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kPopupBgShow);
  advance(0.5);
  const size_t before = stage.objects().size();
  window->tap({500, 300});
  advance(0.5);
  EXPECT_EQ(stage.objects().size(), before);
  EXPECT_EQ(notes.names(), std::vector<std::string>{AppNotifications::kStagetoolsmixerHide});
  EXPECT_DOUBLE_EQ(vc->popupbgview()->alpha(), 0);
}

TEST_F(RootMountsTest, AlertsShowAboveEveryMount) {
  MStage& stage = openstage();
  auto alert = std::make_shared<tarvo::AlertView>("", "message", "OK", std::vector<std::string>{});
  alert->show(*window);
  ASSERT_EQ(alert->superview(), &window->rootView());
  const auto& top = window->rootView().subviews();
  const auto root =
      std::find_if(top.begin(), top.end(), [&](const auto& v) { return v.get() == &vc->view(); });
  const auto shown = std::find(top.begin(), top.end(), alert);
  EXPECT_LT(root, shown);
  const size_t before = stage.objects().size();
  window->tap({500, 700});
  advance(0.5);
  EXPECT_EQ(stage.objects().size(), before);
  alert->dismiss(0);
}
