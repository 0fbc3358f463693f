// When the window asks the run loop for frames: while an animation or a
// ticker runs, while a touch is down, after input, and after any layer change
// until a frame has drawn it; never for a still page.
#include <gtest/gtest.h>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

struct FrameDemandTest : ::testing::Test {
  void SetUp() override { Animator::shared().resetForTests(); }
  void TearDown() override { Animator::shared().resetForTests(); }
  // A frame as the run loop drives it, drawn without a screen.
  void frame() {
    window.advance(RunLoop::kFrameInterval);
    window.renderChanges();
  }
  Window window{Window::Options{{160, 120}, 1, true, ""}};
};

}  // namespace

TEST_F(FrameDemandTest, AStillPageWantsNoFrames) {
  frame();
  EXPECT_FALSE(window.wantsFrame());
  frame();
  EXPECT_FALSE(window.wantsFrame());
}

TEST_F(FrameDemandTest, AnAnimationWantsFramesUntilItEnds) {
  frame();
  auto l = Layer::create();
  window.rootView().layer().addSublayer(l);
  frame();
  Animator::shared().animate(0.1, [&] { l->setOpacity(0.5); });
  int frames = 0;
  while (window.wantsFrame() && frames < 100) {
    frame();
    ++frames;
  }
  EXPECT_GE(frames, 6);  // 0.1 s of 1/60 s frames
  EXPECT_LT(frames, 100);
  EXPECT_FALSE(Animator::shared().wantsFrames());
}

TEST_F(FrameDemandTest, TickersWantFramesUnlessTheyOnlyWatch) {
  frame();
  const auto watcher = Animator::shared().addTicker([](double, double) {}, false);
  EXPECT_FALSE(window.wantsFrame());
  const auto mover = Animator::shared().addTicker([](double, double) {});
  EXPECT_TRUE(window.wantsFrame());
  Animator::shared().removeTicker(mover);
  Animator::shared().removeTicker(watcher);
  EXPECT_FALSE(window.wantsFrame());
}

TEST_F(FrameDemandTest, ATouchDownWantsFrames) {
  frame();
  window.touchBegan(1, {10, 10});
  EXPECT_TRUE(window.wantsFrame());
  frame();
  EXPECT_TRUE(window.wantsFrame());
  window.touchEnded(1, {10, 10});
  frame();
  EXPECT_FALSE(window.wantsFrame());
}

TEST_F(FrameDemandTest, ALayerChangeWantsOneFrame) {
  frame();
  window.rootView().setBackgroundColor(Color::white());
  EXPECT_TRUE(window.wantsFrame());
  frame();
  EXPECT_FALSE(window.wantsFrame());
}
