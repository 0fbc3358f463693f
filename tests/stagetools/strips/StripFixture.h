// Test rig for the stage page's strips: a real editable stage with a new song
// on it, made the interface's current stage, under the home tests' headless
// tablet window (temporary home, manual clock, notification recorder), and a
// tap on a view's centre through the window.
#pragma once

#include <cstdlib>
#include <memory>

#include "app/home/HomeFakes.h"
#include "platform/foundation/AppPaths.h"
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
