/*
 * Checks how the trim strip turns positions into seconds, and how touches move the selection and
 * drive playback. TrimGeometry works in points and converts with x * duration / width; the tests
 * lay it out first, then move it and compare times. TrimTouches changes that same geometry and
 * starts or stops a FakePlayback, whose clock stands still until it is set. cursorTick() compares
 * that clock with the out handle and ends the playback of a selection.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "importexport/trim/TrimGeometry.h"
#include "importexport/trim/TrimTouches.h"

namespace tarvo {
namespace {

// Lies between the strip widths used below: 1000 pt and more are wider than it, 498 and 525 pt fit
// inside.
constexpr float kScroller = 900;

struct GeometryCase {
  std::string name;
  float width, duration;
  std::function<void(TrimGeometry&)> act;
  float startTime, endTime;  // expected selection in seconds
  // In seconds. At 5 s over 1000 pt one point is 0.005 s, so a handle that is one point off still
  // fails.
  float tolerance = 0.002f;
};

TEST(TrimGeometryTest, SelectionTable) {
  // A 5 s strip of 1000 pt starts as [1, 200], a band of 199 pt. The band keeps that length when
  // pinned, hence 801 to 1000 at the right and 0 to 199 at the left; 900.5 is the middle of the
  // right-hand position.
  const std::vector<GeometryCase> cases = {
      {"5 s in a wide strip starts at 1 pt spanning 1 s", 1000, 5, [](TrimGeometry&) {}, 1 * 5 / 1000.f,
       1.0f},
      {"2 s starts with about two thirds of a second", 1400, 2, [](TrimGeometry&) {}, 2 / 1400.f, 2 / 3.f},
      {"12 s starts with the full 3 s", 1200, 12, [](TrimGeometry&) {}, 12 / 1200.f, 3.0f},
      {"a short sample that fits is all selected", 525, 1.5f, [](TrimGeometry&) {}, 1.5f / 525, 1.5f},
      {"no handle lengthens a sample that fits", 525, 1.5f,
       [](TrimGeometry& g) {
         g.moveIn(0);
         g.moveOut(5000);
         g.moveIn(-40);
       },
       0, 1.5f},
      {"in dragged past out: out follows 1 pt right", 1000, 5, [](TrimGeometry& g) { g.moveIn(600); },
       600 * 5 / 1000.f, 601 * 5 / 1000.f},
      {"in dragged far left keeps exactly trimduration", 1000, 5,
       [](TrimGeometry& g) {
         // 900 pt is 4.5 s, over the 3 s limit of 600 pt, so in is pulled from 1 to 300. Moving in
         // to 0 would then span 900 pt, and out comes back to 600, which is 3.0 s.
         g.moveOut(900);
         g.moveIn(0);
       },
       0, 3.0f},
      {"out dragged far right keeps exactly trimduration", 1000, 5, [](TrimGeometry& g) { g.moveOut(1000); },
       2.0f, 5.0f},
      {"in stops at W - 1 and out at W", 1000, 5, [](TrimGeometry& g) { g.moveIn(5000); }, 999 * 5 / 1000.f,
       5.0f},
      {"out dragged to 0 keeps in at 0", 1000, 5, [](TrimGeometry& g) { g.moveOut(-30); }, 0, 5 / 1000.f},
      {"band dragged past the right end is pinned", 1000, 5, [](TrimGeometry& g) { g.moveBand(5000); },
       801 * 5 / 1000.f, 5.0f},
      {"band dragged past the left end is pinned", 1000, 5, [](TrimGeometry& g) { g.moveBand(-5000); }, 0,
       199 * 5 / 1000.f},
      {"band landing exactly on the end stays there", 1000, 5, [](TrimGeometry& g) { g.moveBand(900.5f); },
       801 * 5 / 1000.f, 5.0f},
      {"double tap near the right end ends at W", 1000, 5, [](TrimGeometry& g) { g.placeBand(950); },
       801 * 5 / 1000.f, 5.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TrimGeometry g(c.width, c.duration);
    g.layout(kScroller);
    c.act(g);
    const auto [start, end] = g.selectionTimes();
    EXPECT_NEAR(start, c.startTime, c.tolerance);
    EXPECT_NEAR(end, c.endTime, c.tolerance);
    EXPECT_GE(g.in(), 0);
    EXPECT_LE(g.out(), g.width());
    EXPECT_GT(g.out(), g.in());
    EXPECT_LE(end - start, g.trimduration() + 1e-4f);
  }
}

TEST(TrimGeometryTest, SaveTimesAreXTimesDOverW) {
  TrimGeometry g(498, 5);
  g.layout(kScroller);
  g.moveIn(100);
  g.moveOut(250);
  const auto [start, end] = g.selectionTimes();
  EXPECT_FLOAT_EQ(start, 100.f * 5 / 498);
  EXPECT_FLOAT_EQ(end, 250.f * 5 / 498);
  EXPECT_TRUE(g.canSave());
}

TEST(TrimGeometryTest, NoStripOrNoDurationCannotSave) {
  // Dividing by a width of 0 would give infinity or NaN; the times have to stay finite even after
  // moves on such a strip.
  for (auto [w, d] : std::vector<std::pair<float, float>>{{0, 5}, {498, 0}, {0, 0}, {-3, 2}}) {
    TrimGeometry g(w, d);
    g.layout(kScroller);
    g.moveIn(10);
    g.moveBand(3);
    EXPECT_FALSE(g.canSave());
    const auto [start, end] = g.selectionTimes();
    EXPECT_TRUE(std::isfinite(start) && std::isfinite(end));
  }
}

// A player whose clock the test sets.
struct FakePlayback : TrimPlayback {
  bool isPlaying = false;
  double time = 0;
  int plays = 0, stops = 0;
  bool playing() const override { return isPlaying; }
  void play() override {
    isPlaying = true;
    ++plays;
  }
  void stop() override {
    isPlaying = false;
    ++stops;
  }
  double currentTime() const override { return time; }
  void setCurrentTime(double s) override { time = s; }
};

struct TouchFixture : ::testing::Test {
  TrimGeometry geometry{1000, 5};
  FakePlayback player;
  TrimTouches touches{geometry, 30, 300, 0.0};
  void SetUp() override {
    geometry.layout(kScroller);  // [1, 200]
    touches.setPlayback(&player);
  }
};

TEST_F(TouchFixture, DoubleTapNearTheRightEndEndsAtWAndPlaysTheSelection) {
  touches.began(900, 10);
  touches.ended(900, 5.0);
  // Ends 0.2 s after the first tap and 60 pt away from it, which still counts as a double tap.
  // With the band pinned at 801 to 1000, playback starts at 801 * 5 / 1000 = 4.005 s.
  touches.began(960, 10);
  touches.ended(960, 5.2);
  EXPECT_FLOAT_EQ(geometry.out(), 1000);
  EXPECT_TRUE(player.isPlaying);
  EXPECT_TRUE(touches.playingselection());
  EXPECT_NEAR(player.time, geometry.timeForX(geometry.in()), 1e-6);
}

TEST_F(TouchFixture, TapPlaysOnPastOutButReleasingTheBandStopsThere) {
  touches.began(600, 10);
  EXPECT_TRUE(touches.isscrolling());
  touches.ended(600, 5.0);
  EXPECT_FALSE(touches.playingselection());
  player.time = 4.0;  // far past out (1 s)
  touches.cursorTick();
  EXPECT_TRUE(player.isPlaying) << "a tap plays on past the out handle";

  touches.began(100, 10);  // inside the band
  EXPECT_EQ(touches.touchmode(), TrimTouches::kBand);
  touches.moved(150);
  touches.ended(150, 9.0);
  EXPECT_TRUE(touches.playingselection());
  player.time = geometry.timeForX(geometry.out()) + 0.01;
  touches.cursorTick();
  EXPECT_FALSE(player.isPlaying);
  EXPECT_FALSE(touches.playingselection());
}

TEST_F(TouchFixture, HandlesAreTestedBeforeTheBand) {
  touches.began(geometry.in() + 2, 10);
  EXPECT_EQ(touches.touchmode(), TrimTouches::kIn);
  touches.moved(700);
  touches.ended(700, 3.0);
  EXPECT_EQ(touches.touchmode(), TrimTouches::kNone);
  // in went to 700 itself, without the 2 pt by which the touch missed its line, and pushed out to
  // 701.
  EXPECT_FLOAT_EQ(geometry.out(), 701);
  // Where both handles' areas overlap, the nearer line takes the touch; the in handle at equal distance.
  const struct {
    float x;
    int mode;
  } cases[] = {{703.5f, TrimTouches::kOut}, {698, TrimTouches::kIn}, {700.5f, TrimTouches::kIn}};
  double now = 10;
  // With in at 700 and out at 701, 703.5 is 3.5 from in and 2.5 from out, 698 is 2 and 3 away, and
  // 700.5 is 0.5 from both. These distances hold only while each touch leaves the lines in place
  // for the next row.
  for (const auto& c : cases) {
    touches.began(c.x, 10);
    EXPECT_EQ(touches.touchmode(), c.mode) << c.x;
    touches.ended(c.x, now += 1);
  }
}

}  // namespace
}  // namespace tarvo
