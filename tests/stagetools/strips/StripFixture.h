// Test rig for the stage page's strips: a real editable stage with a new song
// on it, made the interface's current stage, under the home tests' headless
// tablet window (temporary home, manual clock, notification recorder), and a
// tap on a view's centre through the window.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "app/home/HomeFakes.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Color.h"
#include "stage/SongFixture.h"

namespace striptest {

// The home fixture's rig, set up and torn down by the strip fixture.
struct WindowRig : HomeFixture {
  void TestBody() override {}
};

class StripTest : public songtest::SongTest {
 protected:
  WindowRig rig;
  std::shared_ptr<MStage> stage;

  void SetUp() override {
    rig.SetUp();
    songtest::SongTest::SetUp();
    // The stage rig takes the main run loop and an empty bundle: the window
    // joins the loop again and the pictures come from the built bundle.
    rig.window->detachFromRunLoop();
    rig.window->attachToRunLoop(tarvo::RunLoop::main());
    ::setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
    tarvo::AppPaths::resetForTests();
    stage = std::shared_ptr<MStage>(newSongStage());
    UIController::instance().stage = stage;
  }
  void TearDown() override {
    UIController::instance().stage.reset();
    songshell.stage = nullptr;
    stage.reset();
    rig.TearDown();
    songtest::SongTest::TearDown();
  }

  tarvo::Window& window() { return *rig.window; }
  void advance(double seconds) { rig.advance(seconds); }
  // The view's centre in window points.
  static tarvo::Point centreOf(const tarvo::View& v) {
    const tarvo::Rect b = v.bounds();
    return v.convertPointTo({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, nullptr);
  }
  void tap(const tarvo::View& v) { window().tap(centreOf(v)); }
};

// How far a rendered pixel (0xAARRGGBB) is from a colour: the largest
// difference of its red, green and blue levels (0..255).
inline int colourdistance(uint32_t px, const tarvo::Color& c) {
  const int rgb[3] = {int(c.r * 255 + 0.5), int(c.g * 255 + 0.5), int(c.b * 255 + 0.5)};
  int d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int((px >> (16 - 8 * k)) & 255) - rgb[k]));
  return d;
}

// The rig with one strip of the given class on the window.
template <class Strip>
class OneStripTest : public StripTest {
 protected:
  std::shared_ptr<Strip> strip;
  void SetUp() override {
    StripTest::SetUp();
    strip = std::make_shared<Strip>();
    window().rootView().addSubview(strip);
  }
  void TearDown() override {
    strip.reset();
    StripTest::TearDown();
  }
};

}  // namespace striptest
