// A plain overlay (hand container, eight hand images, ring) and a world whose
// answers the test sets, for the hand demonstrations on the hand-driven UI clock.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "tutorial/demonstrations/HandDemonstrations.h"

// Runs the hand demonstrations without the app: HandDemonstrations takes its views and layout from
// PlainOverlay and its answers from SetWorld, whose fields a test changes directly, even while a
// chain runs. SetUp() builds everything anew, phone() switches the layout, start() runs a substep,
// and advance() or period() move the shared Animator's clock by hand. Layout and world are set
// before start(), because the run places hand and ring at once.
struct PlainOverlay : HandOverlay {
  std::shared_ptr<tarvo::View> root = std::make_shared<tarvo::View>(tarvo::Rect{0, 0, 1024, 768});
  std::shared_ptr<tarvo::View> hand = std::make_shared<tarvo::View>(tarvo::Rect{0, 0, 100, 100});
  std::array<std::shared_ptr<tarvo::ImageView>, 8> images;
  std::shared_ptr<tarvo::ImageView> ring = std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, 60, 60});
  double ratio = 1, gapwidth = 0;
  int step = 0, substep = 0;

  PlainOverlay() {
    root->addSubview(hand);
    root->addSubview(ring);
    for (auto& i : images) {
      i = std::make_shared<tarvo::ImageView>(tarvo::Rect{0, 0, 100, 100});
      hand->addSubview(i);
    }
  }
  tarvo::View& handview() override { return *hand; }
  tarvo::View& handimage(HandImage which) override { return *images[size_t(which)]; }
  tarvo::View& highlightimgview() override { return *ring; }
  double stageratio() const override { return ratio; }
  double gap() const override { return gapwidth; }
  // True for any step and substep but those last given to start(), so setting both to -1 tells a
  // running chain to end.
  bool doreturn(int s, int ss) const override { return s != step || ss != substep; }
  double alpha(HandImage which) const { return images[size_t(which)]->alpha(); }
};

struct SetWorld : DemoWorld {
  int plat = 0;
  double width = 1024;
  bool iphonex = false, shapesmore = false, eraseron = false, touched = false;
  int tool = 10, draggedshape = -1, track = -1;
  std::set<int> steps;
  tarvo::Rect strip{367, 0, 225, 50};  // the tablet's kit-set strip
  int plateform() const override { return plat; }
  double screenwidth() const override { return width; }
  bool isiPhoneX() const override { return iphonex; }
  bool currentshapesmore() const override { return shapesmore; }
  int placingtool() const override { return tool; }
  bool eraser() const override { return eraseron; }
  bool toolstouched() const override { return touched; }
  bool dragging(int shapetype) const override { return shapetype == draggedshape; }
  int selectedsourcetrack() const override { return track; }
  // A track other than the selected one has no steps set; -1 stands for no selected source.
  bool stepevent(int step, int t) const override { return t == track && steps.count(step); }
  tarvo::Rect kitsetstrip() const override { return strip; }
};

struct DemoFixture : ::testing::Test {
  PlainOverlay overlay;
  SetWorld world;
  std::unique_ptr<HandDemonstrations> demos;

  // A fresh overlay, world and demonstrations (table tests call it per row).
  void SetUp() override {
    // The demonstrations go first, because the overlay and world they were built over are replaced
    // below.
    demos.reset();
    tarvo::Animator::shared().resetForTests();
    overlay = PlainOverlay{};
    world = SetWorld{};
    demos = std::make_unique<HandDemonstrations>(overlay, world);
  }
  void TearDown() override {
    demos.reset();
    tarvo::Animator::shared().resetForTests();
  }
  // The phone layout of a 568-point screen.
  void phone(double ratio = 0.5, double gap = 20) {
    world.plat = 1;
    world.width = 568;
    overlay.ratio = ratio;
    overlay.gapwidth = gap;
  }
  // The overlay gets the numbers before run(), as doreturn() would otherwise answer true for the
  // new substep.
  void start(int step, int substep) {
    overlay.step = step;
    overlay.substep = substep;
    demos->run(step, substep);
  }
  void advance(double seconds, double dt = 1.0 / 60) {
    // The 1e-9 keeps rounding in the summed frames from adding one more. A time that is no
    // multiple of dt is rounded up: 0.02 s at 1/60 plays two frames.
    for (double t = 0; t < seconds - 1e-9; t += dt) tarvo::Animator::shared().advance(dt);
  }
  // Seconds from the run until the demonstration replays (-1: none within `limit`).
  double period(double limit = 6, double dt = 0.001) {
    const int runs = demos->runs();
    const double t0 = tarvo::Animator::shared().now();
    while (tarvo::Animator::shared().now() - t0 < limit) {
      tarvo::Animator::shared().advance(dt);
      // Returns in the frame of the replay, so calls in a row measure one cycle after another.
      if (demos->runs() > runs) return demos->lastrun() - t0;
    }
    return -1;
  }
  tarvo::Point handcenter() const { return overlay.hand->center(); }
  tarvo::Point ringcenter() const { return overlay.ring->center(); }
};
