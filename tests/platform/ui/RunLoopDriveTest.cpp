// The run loop's frames drive the UI clock of an attached window.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Animator.h"
#include "platform/ui/LongPressRecognizer.h"
#include "platform/ui/Window.h"

using namespace tarvo;

TEST(RunLoopDrive, FramesAdvanceAnimationsAndLongPresses) {
  RunLoop::main().resetForTests();
  RunLoop::main().useManualClock(true);
  Animator::shared().resetForTests();
  {
    Window window;
    window.attachToRunLoop(RunLoop::main());
    auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
    window.rootView().addSubview(v);
    bool done = false;
    auto faded = std::make_shared<View>(Rect{200, 0, 100, 100});
    window.rootView().addSubview(faded);
    Animator::shared().animate(
        0.5, [&] { faded->setAlpha(0); }, [&](bool f) { done = f; });
    int pressed = 0;
    v->addGestureRecognizer(std::make_shared<LongPressRecognizer>([&](GestureRecognizer&) { ++pressed; }));
    window.touchBegan(1, {10, 10});
    RunLoop::main().advance(0.3);
    EXPECT_FALSE(done);
    EXPECT_EQ(pressed, 0);
    RunLoop::main().advance(0.3);
    EXPECT_TRUE(done);
    EXPECT_EQ(pressed, 1);
    window.touchEnded(1, {10, 10});
    window.detachFromRunLoop();
    double t = Animator::shared().now();
    RunLoop::main().advance(0.5);
    EXPECT_DOUBLE_EQ(Animator::shared().now(), t);
  }
  RunLoop::main().resetForTests();
}

// With a screen (SDL's dummy video driver under test): the window opens,
// presents frames from the run loop and maps window points letterboxed.
TEST(RunLoopDrive, ScreenWindowPresentsFrames) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  RunLoop::main().resetForTests();
  RunLoop::main().useManualClock(true);
  Animator::shared().resetForTests();
  {
    Window::Options o;
    o.headless = false;
    Window window(o);
    EXPECT_FALSE(window.isHeadless());
    window.attachToRunLoop(RunLoop::main());
    window.rootView().setBackgroundColor(Color::white());
    RunLoop::main().advance(0.1);
    EXPECT_TRUE(window.processEvents());
    EXPECT_EQ(window.size(), Size(1024, 768));
    window.detachFromRunLoop();
  }
  RunLoop::main().resetForTests();
  // Letterboxing: a 16:9 target shows the 4:3 frame centred with bars.
  Rect r = Window::letterbox({1024, 768}, {1920, 1080});
  EXPECT_DOUBLE_EQ(r.size.height, 1080);
  EXPECT_DOUBLE_EQ(r.size.width, 1440);
  EXPECT_DOUBLE_EQ(r.origin.x, 240);
  EXPECT_DOUBLE_EQ(r.origin.y, 0);
}

namespace {

// A window with a screen (SDL's dummy video driver) driven by the main loop
// on the real clock, its frames paused once it has shown its first frame.
struct PausedScreenWindow : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    loop.resetForTests();
    Animator::shared().resetForTests();
    Window::Options o;
    o.headless = false;
    window = std::make_unique<Window>(o);
    window->rootView().setBackgroundColor(Color::white());
    window->attachToRunLoop(loop);
    runUntil([&] { return loop.framesIdle(); });
    ASSERT_TRUE(loop.framesIdle());
  }
  void TearDown() override {
    window->detachFromRunLoop();
    window.reset();
    loop.resetForTests();
  }
  // Bound by time, not by iterations: a pump that woke early would spin.
  template <class F>
  void runUntil(F done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < giveUp) loop.runOnce(0.05);
  }
  RunLoop& loop = RunLoop::main();
  std::unique_ptr<Window> window;
};

}  // namespace

// A layer changed by a background timer while the frames are paused is drawn
// and shown by the frame that follows.
TEST_F(PausedScreenWindow, ALayerChangedByABackgroundTimerIsShown) {
  const std::uint64_t shown = window->presentedFrames();
  bool fired = false;
  loop.scheduleBackgroundTimer(0.05, false, [&] {
    window->rootView().setBackgroundColor(Color::black());
    fired = true;
  });
  runUntil([&] { return fired && loop.framesIdle(); });
  ASSERT_TRUE(fired);
  EXPECT_TRUE(loop.framesIdle());
  EXPECT_GT(window->presentedFrames(), shown);
  EXPECT_FALSE(window->wantsFrame());
  // The frame on screen holds the change (nothing is left to draw).
  const ImageRef frame = window->renderChanges();
  EXPECT_TRUE(window->lastFrameStats().drawn.empty());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->pixel(10, 10), 0xff000000u);
}

// The window's event pump, waiting for a timer due between two whole
// milliseconds, sleeps until the timer is due instead of waking early and
// being called again and again for the rest of the wait.
TEST_F(PausedScreenWindow, ThePumpSleepsUntilTheNextTimerWithoutSpinning) {
  for (const double delay : {0.0205, 0.0337, 0.0512}) {
    bool fired = false;
    loop.scheduleBackgroundTimer(delay, false, [&] { fired = true; });
    int iterations = 0;
    while (!fired && iterations < 1000) {
      loop.runOnce(1.0);
      ++iterations;
    }
    EXPECT_TRUE(fired);
    EXPECT_LE(iterations, 4) << "delay " << delay;
  }
}
