// Block animations: target reads, presentation values over time, curves,
// delays, replacement and the order of completions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"

using namespace tarvo;

namespace {
// Exercises block animations on a clock the tests move by hand. Setters called inside a block
// given to animate() change the view's own value at once, while the layer's presentation() follows
// as advance() adds seconds, and the completion is told whether the block finished. The animator
// is shared by the whole process, so it is reset before and after each test to keep running blocks
// from reaching the next one.
struct AnimatorFixture : ::testing::Test {
  void SetUp() override { Animator::shared().resetForTests(); }
  void TearDown() override { Animator::shared().resetForTests(); }
  Animator& anim = Animator::shared();
};
}  // namespace

TEST_F(AnimatorFixture, ReadsAnswerTheTargetAtOnce) {
  auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
  // Set outside a block, so it applies without animation and gives the fade its start value.
  v->setAlpha(0);
  anim.animate(0.4, [&] {
    v->setAlpha(1);
    v->setCenter({250, 50});
  });
  EXPECT_DOUBLE_EQ(v->alpha(), 1);
  EXPECT_EQ(v->center(), Point(250, 50));
  EXPECT_DOUBLE_EQ(v->layer().presentation().opacity, 0);
  anim.advance(0.2);
  double mid = v->layer().presentation().opacity;
  EXPECT_NEAR(mid, 0.5, 1e-6);  // ease-in-out is symmetric about its middle
  EXPECT_GT(v->layer().presentation().position.x, 50);
  EXPECT_LT(v->layer().presentation().position.x, 250);
  // 0.2 + 0.25 = 0.45 s is past the 0.4 s duration, so the end value is exact and no property is
  // marked as animating.
  anim.advance(0.25);
  EXPECT_DOUBLE_EQ(v->layer().presentation().opacity, 1);
  EXPECT_EQ(v->layer().animatingMask(), 0u);
}

TEST_F(AnimatorFixture, CurveTable) {
  // lo and hi bound the value at time fraction t. Linear rows and end points pin it, the eased
  // rows only bracket it, and t = 2 must clamp to 1.
  struct Case {
    AnimationCurve c;
    double t, lo, hi;
  } cases[] = {
      {AnimationCurve::Linear, 0.25, 0.25, 0.25},  {AnimationCurve::EaseIn, 0.25, 0.05, 0.15},
      {AnimationCurve::EaseOut, 0.25, 0.35, 0.45}, {AnimationCurve::EaseInOut, 0.5, 0.5, 0.5},
      {AnimationCurve::EaseIn, 1.0, 1, 1},         {AnimationCurve::EaseOut, 0.0, 0, 0},
      {AnimationCurve::Linear, 2.0, 1, 1},
  };
  for (auto& k : cases) {
    double v = Animator::curveValue(k.c, k.t);
    EXPECT_GE(v, k.lo - 1e-6) << int(k.c) << " " << k.t;
    EXPECT_LE(v, k.hi + 1e-6) << int(k.c) << " " << k.t;
  }
}

TEST_F(AnimatorFixture, DelayHoldsTheStartValue) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  AnimationOptions o;
  o.duration = 0.3;
  o.delay = 1.0;
  o.curve = AnimationCurve::Linear;
  anim.animate(o, [&] { v->setAlpha(0.4); });
  // Still inside the one second delay, so the layer shows the initial alpha of 1.
  anim.advance(0.9);
  EXPECT_DOUBLE_EQ(v->layer().presentation().opacity, 1);
  anim.advance(0.25);  // 0.15 s into 0.3 s
  // 0.9 + 0.25 - 1.0 = 0.15 s is half the duration, and halfway from 1 to 0.4 is 0.7.
  EXPECT_NEAR(v->layer().presentation().opacity, 0.7, 1e-9);
}

TEST_F(AnimatorFixture, CompletionOrderAndReplacement) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  auto w = std::make_shared<View>(Rect{0, 0, 10, 10});
  std::vector<std::string> log;
  anim.animate(
      0.5, [&] { v->setAlpha(0.5); }, [&](bool f) { log.push_back(std::string("long ") + (f ? "1" : "0")); });
  anim.animate(
      0.2, [&] { w->setAlpha(0.5); },
      [&](bool f) { log.push_back(std::string("short ") + (f ? "1" : "0")); });
  // Animates v's centre, not its alpha, so the later replacement of the alpha leaves this block to
  // finish.
  anim.animate(
      0.3,
      [&] {
        v->setCenter({1, 1});
      },
      [&](bool f) { log.push_back(std::string("mid ") + (f ? "1" : "0")); });
  // A block that changes nothing has nothing to wait for: it completes by the first advance of
  // 0.05 s, before its 0.1 s are over.
  anim.animate(
      0.1, [] {}, [&](bool f) { log.push_back(std::string("empty ") + (f ? "1" : "0")); });
  anim.advance(0.05);
  EXPECT_EQ(log, (std::vector<std::string>{"empty 1"}));
  // Replacing v's alpha animation ends the first block unfinished.
  anim.animate(
      0.4, [&] { v->setAlpha(0); }, [&](bool f) { log.push_back(std::string("fade ") + (f ? "1" : "0")); });
  // The advances reach 0.25, 0.45 and 0.65 s. Short is due at 0.2, mid at 0.3 and fade at 0.05 +
  // 0.4 = 0.45; the last advance keeps rounding at that edge from mattering. Long was replaced
  // before any of them, so it is logged first.
  anim.advance(0.2);
  anim.advance(0.2);
  anim.advance(0.2);
  EXPECT_EQ(log, (std::vector<std::string>{"empty 1", "long 0", "short 1", "mid 1", "fade 1"}));
  EXPECT_EQ(anim.runningAnimationCount(), 0u);
}

TEST_F(AnimatorFixture, NewAnimationStartsFromTheCurrentPresentation) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  AnimationOptions lin{1.0, 0, AnimationCurve::Linear, "first"};
  anim.animate(lin, [&] { v->setAlpha(0); });
  anim.advance(0.5);
  EXPECT_EQ(anim.runningBlockNames(), std::vector<std::string>{"first"});
  lin.name = "second";
  anim.animate(lin, [&] { v->setAlpha(1); });
  // The second fade takes over at the 0.5 on screen, not at the first one's target of 0, so the
  // picture does not jump.
  EXPECT_NEAR(v->layer().presentation().opacity, 0.5, 1e-9);
  anim.advance(0.5);
  // Half of the way from 0.5 to 1 adds 0.25.
  EXPECT_NEAR(v->layer().presentation().opacity, 0.75, 1e-9);
}

TEST_F(AnimatorFixture, TransformTurnsRatherThanShears) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  anim.animate({1.0, 0, AnimationCurve::Linear, ""},
               [&] { v->setTransform(AffineTransform::rotation(M_PI / 2)); });
  anim.advance(0.5);
  AffineTransform t = v->layer().presentation().transform;
  EXPECT_NEAR(t.angle(), M_PI / 4, 1e-9);
  // Mixing the matrices entry by entry would also give 45 degrees here, but with a determinant of
  // 0.5, a shrunken view; the determinant tells the two methods apart.
  EXPECT_NEAR(t.determinant(), 1, 1e-9);
}

TEST_F(AnimatorFixture, ZeroDurationAndDestroyedLayers) {
  bool done = false;
  {
    auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
    // With no duration the change applies at once and leaves no animation running.
    anim.animate(0, [&] { v->setAlpha(0.2); });
    EXPECT_EQ(v->layer().animatingMask(), 0u);
    anim.animate(
        1, [&] { v->setAlpha(0.9); }, [&](bool f) { done = !f; });
  }
  anim.advance(0.1);
  EXPECT_TRUE(done);  // the view went away: the block ends unfinished
}

TEST_F(AnimatorFixture, WithoutAnimationInsideABlock) {
  auto v = std::make_shared<View>(Rect{0, 0, 10, 10});
  // The inner call wins over the enclosing block: the presentation shows 0.3 without any advance.
  anim.animate(1, [&] { anim.performWithoutAnimation([&] { v->setAlpha(0.3); }); });
  EXPECT_EQ(v->layer().animatingMask(), 0u);
  EXPECT_DOUBLE_EQ(v->layer().presentation().opacity, 0.3);
}
