// The help popup's guide and the tutorial overlay's demonstrations.
//
// GuideFirstPage: opening "UserGuide_EN.pdf" in a guide view of the popup's
// size and drawing its first page with poppler (what lifts the cover), as a
// ratio of the popup's 1.0 s cover delay; the goal is below 0.3.
//
// OverlayShare: a busy stage of 200 moving pictures under the tutorial
// overlay, built as the overlay builds itself (a window-wide view at its shown
// opacity, the step's title and text, the hand and the ring) with the hand
// demonstration of Step 1.1 moving it; frames drawn as the window presents
// them (only what changed). Two scenes run the same way, one with the overlay
// shown all along and one without, their frames alternating so that both see
// the same machine load; the overlay's share is the difference of their
// processor times as a ratio of a 60 Hz frame (16.7 ms); the goal is below
// 0.02. At screen scales 1 and 2.
// Measured (best / median of 3 runs, load average 4.1 to 7.4 on 8 cores):
// with the labels laid out at every draw, 0.012 / 0.015 at scale 1 and
// 0.063 / 0.064 at scale 2; with their kept pictures, 0.000 / 0.001 at scale 1
// and 0.032 / 0.034 at scale 2. Of what is left at scale 2, about two thirds
// is the hand (the stage redrawn under its box as it moves, and its own
// opacity group inside the overlay's) and a third the overlay's group drawn
// offscreen around the text where the stage changes under it.
// (Frames with and without the overlay alternating in one scene, as this
// measured before, damaged the overlay's whole area at every frame: 0.043 and
// 0.144 at load 2.4.)
//
// OverlayOverStillStage: the same over a stage that stands still, so that a
// frame draws only what the demonstration moved: its time as a ratio of the
// 60 Hz frame and the share of the window's pixels it drew.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GuideView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"
#include "tutorial/demonstrations/HandDemonstrations.h"
#include "tutorial/overlay/TutorialView.h"
#include "tutorial/overlay/TutorialViewLayout.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

void useBundle() {
  ::setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
}

void GuideFirstPage(benchmark::State& state) {
  useBundle();
  tarvo::Window window;
  const std::string path = std::string(TARVO_BUILD_RESOURCES) + "/UserGuide_EN.pdf";
  double seconds = 0;
  int n = 0;
  for (auto _ : state) {
    auto guide = std::make_shared<tarvo::GuideView>(tarvo::Rect{112, 46, 800, 676});
    bool drawn = false;
    guide->onFinishLoad = [&](tarvo::GuideView&) { drawn = true; };
    window.rootView().addSubview(guide);
    const auto t0 = Clock::now();
    guide->loadFile(path);
    guide->layoutIfNeeded();
    seconds += std::chrono::duration<double>(Clock::now() - t0).count();
    ++n;
    if (!drawn) state.SkipWithError("the first page was not drawn");
    guide->removeFromSuperview();
  }
  state.counters["ratio_of_cover_delay"] = seconds / n / 1.0;
}
BENCHMARK(GuideFirstPage)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(20));

// The overlay's views over the stage, built as the tutorial overlay builds
// them: a view over the whole window at its shown opacity with the step's
// title and text in the upper band, the hand container with its eight
// pictures, the ring and the end-of-step picture.
struct BenchOverlay : HandOverlay {
  std::shared_ptr<tarvo::View> root;
  std::shared_ptr<tarvo::View> hand;
  std::array<std::shared_ptr<tarvo::ImageView>, 8> images;
  std::shared_ptr<tarvo::ImageView> ring, next;
  BenchOverlay() {
    const TutorialViewLayout l = TutorialViewLayout::make({1024, 768}, 1, false, "en");
    root = std::make_shared<tarvo::View>(l.view);
    root->setUserInteractionEnabled(false);
    root->setAlpha(TutorialView::kShownAlpha);
    const tarvo::Color cream(219 / 255.0, 202 / 255.0, 181 / 255.0, 1);
    auto title = std::make_shared<tarvo::Label>(l.title);
    title->setFont(tarvo::Font("DINCond-Bold", l.titlesize));
    title->setText("STEP 1 DRAWING AND GESTURES");
    auto text = std::make_shared<tarvo::Label>(l.text);
    text->setFont(tarvo::Font("DINCond-Regular", l.textsize));
    text->setNumberOfLines(2);
    text->setText("Draw a line: drag across the stage with the left mouse button.");
    for (const auto& label : {title, text}) {
      label->setTextColor(cream);
      label->setTextAlignment(tarvo::TextAlignment::Center);
      root->addSubview(label);
    }
    hand = std::make_shared<tarvo::View>(l.hand);
    hand->setAlpha(0);
    const char* names[] = {"tutorial_hand",  "tutorial_touch",  "tutorial_hand2",   "tutorial_touch2",
                           "tutorial_hand3", "tutorial_touch3", "tutorial_pinchin", "tutorial_pinchout"};
    for (size_t i = 0; i < images.size(); ++i) {
      images[i] =
          std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, l.hand.size.width, l.hand.size.height});
      images[i]->setImage(tarvo::Image::named(names[i]));
      images[i]->setAlpha(i == 0 ? 1 : 0);
      hand->addSubview(images[i]);
    }
    ring = std::make_shared<tarvo::ImageView>(l.highlight);
    ring->setImage(tarvo::Image::named("tutorial_highlight"));
    ring->setAlpha(0);
    next = std::make_shared<tarvo::ImageView>(l.next);
    next->setAlpha(0);
    root->addSubview(hand);
    root->addSubview(ring);
    root->addSubview(next);
  }
  tarvo::View& handview() override { return *hand; }
  tarvo::View& handimage(HandImage w) override { return *images[size_t(w)]; }
  tarvo::View& highlightimgview() override { return *ring; }
  double stageratio() const override { return 1; }
  double gap() const override { return 0; }
  bool doreturn(int step, int substep) const override { return step != 0 || substep != 0; }
};

struct BusyWorld : DemoWorld {
  int plateform() const override { return 0; }
  double screenwidth() const override { return 1024; }
  bool isiPhoneX() const override { return false; }
  bool currentshapesmore() const override { return false; }
  int placingtool() const override { return 10; }
  bool eraser() const override { return false; }
  bool toolstouched() const override { return false; }
  bool dragging(int) const override { return false; }
  int selectedsourcetrack() const override { return -1; }
  bool stepevent(int, int) const override { return false; }
  tarvo::Rect kitsetstrip() const override { return {}; }
};

// A stage of 200 pictures, in a window at the screen scale of the
// benchmark's argument, with the overlay over it running Step 1.1's
// demonstration when asked.
struct OverlayScene {
  tarvo::Window window;
  std::vector<std::shared_ptr<tarvo::ImageView>> balls;
  BenchOverlay overlay;
  BusyWorld world;
  HandDemonstrations demos{overlay, world};
  const bool withOverlay;
  double t = 0;
  OverlayScene(double scale, bool shown)
      : window(tarvo::Window::Options{{1024, 768}, scale, true, ""}), withOverlay(shown) {
    useBundle();
    auto stage = std::make_shared<tarvo::View>(tarvo::Rect{0, 0, 1024, 768});
    stage->setBackgroundColor({0.17, 0.19, 0.25, 1});
    window.rootView().addSubview(stage);
    const tarvo::ImageRef ball = tarvo::Image::named("shapes_circle_50");
    for (int i = 0; i < 200; ++i) {
      auto b = std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, 40, 40});
      b->setImage(ball);
      stage->addSubview(b);
      balls.push_back(b);
    }
    placeBalls();
    if (withOverlay) {
      window.rootView().addSubview(overlay.root);
      demos.run(0, 0);
    }
  }
  ~OverlayScene() { tarvo::Animator::shared().resetForTests(); }  // before the demonstration goes
  void placeBalls() {
    for (size_t i = 0; i < balls.size(); ++i)
      balls[i]->setCenter({512 + 400 * std::sin(t + i * 0.37), 384 + 300 * std::cos(1.3 * t + i * 0.21)});
  }
  // One frame as the window presents it (only what changed is drawn);
  // answers the seconds of processor time it took (the machine's load does
  // not stretch them). The animation clock is shared: only the scene with the
  // overlay, whose demonstration it moves, advances it.
  double frame(bool stageMoves) {
    t += kFrame;
    if (stageMoves) placeBalls();
    const double t0 = threadSeconds();
    if (withOverlay) window.advance(kFrame);
    window.renderChanges();
    return threadSeconds() - t0;
  }
  static double threadSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
  }
};

// The animation clock starts afresh for a benchmark.
struct FreshClock {
  FreshClock() { tarvo::Animator::shared().resetForTests(); }
};

// Every picture of the stage moves, in two scenes run the same way: one with
// the overlay shown all along, one without. Their frames alternate, so both
// see the same machine load; the overlay's share is the difference.
void OverlayShare(benchmark::State& state) {
  FreshClock clock;
  OverlayScene with(double(state.range(0)), true), without(double(state.range(0)), false);
  for (int i = 0; i < 60; ++i) with.frame(true), without.frame(true);  // the hand fades in
  double withSeconds = 0, withoutSeconds = 0;
  int frames = 0;
  for (auto _ : state) {
    withSeconds += with.frame(true);
    withoutSeconds += without.frame(true);
    ++frames;
  }
  state.counters["frame_ratio"] = withoutSeconds / frames / kFrame;
  state.counters["overlay_share"] = (withSeconds - withoutSeconds) / frames / kFrame;
}
BENCHMARK(OverlayShare)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(240));

// The stage stands still and only the demonstration moves: the frame costs
// what the hand covers. Counters: the frame as a ratio of a 60 Hz frame, and
// the share of the window's pixels drawn.
void OverlayOverStillStage(benchmark::State& state) {
  FreshClock clock;
  OverlayScene scene(double(state.range(0)), true);
  for (int i = 0; i < 60; ++i) scene.frame(false);  // the hand fades in
  double seconds = 0, drawn = 0;
  int frames = 0;
  const double pixels = 1024 * 768 * double(state.range(0) * state.range(0));
  for (auto _ : state) {
    seconds += scene.frame(false);
    drawn += double(scene.window.lastFrameStats().pixelsDrawn) / pixels;
    ++frames;
  }
  state.counters["frame_ratio"] = seconds / frames / kFrame;
  state.counters["drawn_share"] = drawn / frames;
}
BENCHMARK(OverlayOverStillStage)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(240));

}  // namespace

BENCHMARK_MAIN();
