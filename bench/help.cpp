// The help popup's guide and the tutorial overlay's demonstrations.
//
// GuideFirstPage: opening "UserGuide_EN.pdf" in a guide view of the popup's
// size and drawing its first page with poppler (what lifts the cover), as a
// ratio of the popup's 1.0 s cover delay; the goal is below 0.3.
//
// OverlayShare: a busy stage of 200 moving pictures drawn by Window::render,
// with and without the hand demonstration of Step 1.1 running over it (the
// hand, its touch mark and the ring, moved by the animator); the overlay's
// share is the difference of the two frame times as a ratio of a 60 Hz frame
// (16.7 ms); the goal is below 0.02. Frames with and without the overlay
// alternate, so both see the same machine load.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/foundation/AppPaths.h"
#include "platform/ui/Animator.h"
#include "platform/ui/GuideView.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "tutorial/demonstrations/HandDemonstrations.h"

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
BENCHMARK(GuideFirstPage)->Unit(benchmark::kMillisecond)->Iterations(20);

// The overlay's views over the stage, as the demonstrations see them.
struct BenchOverlay : HandOverlay {
  std::shared_ptr<tarvo::View> hand = std::make_shared<tarvo::View>(tarvo::Rect{0, 0, 120, 120});
  std::array<std::shared_ptr<tarvo::ImageView>, 8> images;
  std::shared_ptr<tarvo::ImageView> ring = std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, 90, 90});
  BenchOverlay() {
    const char* names[] = {"tutorial_hand",  "tutorial_touch",  "tutorial_hand2",   "tutorial_touch2",
                           "tutorial_hand3", "tutorial_touch3", "tutorial_pinchin", "tutorial_pinchout"};
    for (size_t i = 0; i < images.size(); ++i) {
      images[i] = std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, 120, 120});
      images[i]->setImage(tarvo::Image::named(names[i]));
      images[i]->setAlpha(i == 0 ? 1 : 0);
      hand->addSubview(images[i]);
    }
    ring->setImage(tarvo::Image::named("tutorial_highlight"));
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
};

void OverlayShare(benchmark::State& state) {
  useBundle();
  tarvo::Animator::shared().resetForTests();
  tarvo::Window window;
  auto stage = std::make_shared<tarvo::View>(tarvo::Rect{0, 0, 1024, 768});
  stage->setBackgroundColor({0.17, 0.19, 0.25, 1});
  window.rootView().addSubview(stage);
  const tarvo::ImageRef ball = tarvo::Image::named("shapes_circle_50");
  std::vector<std::shared_ptr<tarvo::ImageView>> balls;
  for (int i = 0; i < 200; ++i) {
    auto b = std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, 40, 40});
    b->setImage(ball);
    stage->addSubview(b);
    balls.push_back(b);
  }
  auto overlayroot = std::make_shared<tarvo::View>(tarvo::Rect{0, 0, 1024, 768});
  window.rootView().addSubview(overlayroot);
  BenchOverlay overlay;
  overlayroot->addSubview(overlay.hand);
  overlayroot->addSubview(overlay.ring);
  BusyWorld world;
  HandDemonstrations demos(overlay, world);
  demos.run(0, 0);
  double with = 0, without = 0;
  int frames = 0;
  double t = 0;
  auto frame = [&](bool shown, double& total) {
    overlayroot->setHidden(!shown);
    t += kFrame;
    for (size_t i = 0; i < balls.size(); ++i)
      balls[i]->setCenter({512 + 400 * std::sin(t + i * 0.37), 384 + 300 * std::cos(1.3 * t + i * 0.21)});
    const auto t0 = Clock::now();
    window.advance(kFrame);
    window.render();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  };
  for (auto _ : state) {
    frame(true, with);
    frame(false, without);
    ++frames;
  }
  state.counters["frame_ratio"] = without / frames / (1.0 / 60);
  state.counters["overlay_share"] = (with - without) / frames / (1.0 / 60);
}
BENCHMARK(OverlayShare)->Unit(benchmark::kMillisecond)->Iterations(240);

}  // namespace

BENCHMARK_MAIN();
