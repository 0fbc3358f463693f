// View tree: geometry, hit testing through transforms and hidden views, point
// conversion, ordering and lifetime.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

struct Fixture : ::testing::Test {
  void SetUp() override { Animator::shared().resetForTests(); }
  Window window;
  View& root() { return window.rootView(); }
  std::shared_ptr<View> add(View& parent, Rect frame, int tag) {
    auto v = std::make_shared<View>(frame);
    v->setTag(tag);
    parent.addSubview(v);
    return v;
  }
};

void expectNear(Point a, Point b) {
  EXPECT_NEAR(a.x, b.x, 1e-9);
  EXPECT_NEAR(a.y, b.y, 1e-9);
}

}  // namespace

TEST_F(Fixture, FrameBoundsCenterStayConsistent) {
  auto v = add(root(), {10, 20, 100, 50}, 1);
  EXPECT_EQ(v->center(), Point(60, 45));
  EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
  v->setCenter({200, 200});
  EXPECT_EQ(v->frame(), Rect(150, 175, 100, 50));
  v->setTransform(AffineTransform::scale(2, 2));
  Rect f = v->frame();
  EXPECT_NEAR(f.origin.x, 100, 1e-9);
  EXPECT_NEAR(f.size.width, 200, 1e-9);
  EXPECT_EQ(v->bounds().size, Size(100, 50));  // bounds ignore the transform
}

TEST_F(Fixture, HitTestTable) {
  auto a = add(root(), {0, 0, 200, 200}, 1);
  auto b = add(*a, {50, 50, 100, 100}, 2);
  auto c = add(root(), {300, 0, 100, 100}, 3);
  c->setTransform(AffineTransform::rotation(M_PI / 4));  // a diamond around (350, 50)
  auto hidden = add(root(), {500, 0, 100, 100}, 4);
  hidden->setHidden(true);
  auto under = add(root(), {500, 0, 100, 100}, 5);
  root().bringSubviewToFront(hidden.get());
  auto faint = add(root(), {600, 0, 100, 100}, 6);
  faint->setAlpha(0.005);
  auto inert = add(root(), {700, 0, 100, 100}, 7);
  inert->setUserInteractionEnabled(false);
  auto child = add(*inert, {0, 0, 50, 50}, 8);    // inside a non-interactive parent
  auto outside = add(*a, {250, 250, 50, 50}, 9);  // beyond its parent's bounds

  struct Case {
    Point p;
    int tag;
  } cases[] = {
      {{10, 10}, 1},   {{60, 60}, 2},  {{149, 149}, 2}, {{150, 150}, 1},
      {{350, 50}, 3},  {{302, 2}, 0},  // corner of the unrotated square, outside the diamond
      {{350, 105}, 3},                 // below the square but inside the rotated diamond
      {{550, 50}, 5},                  // hidden view on top is skipped
      {{650, 50}, 0},  {{710, 10}, 0}, {{260, 260}, 0}, {{2000, 10}, -1},
  };
  for (const auto& k : cases) {
    auto hit = window.rootView().hitTest(k.p);
    if (k.tag < 0) {
      EXPECT_EQ(hit, nullptr) << k.p.x << "," << k.p.y;
    } else {
      ASSERT_NE(hit, nullptr) << k.p.x << "," << k.p.y;
      EXPECT_EQ(hit->tag(), k.tag) << k.p.x << "," << k.p.y;
    }
  }
}

TEST_F(Fixture, ConvertPointThroughTransformsAndScroll) {
  auto a = add(root(), {100, 100, 200, 200}, 1);
  auto b = add(*a, {0, 0, 100, 100}, 2);
  a->setTransform(AffineTransform::rotation(M_PI / 2));
  // a turns a quarter about its centre (200, 200): its corner (0, 0), 100
  // left of and above the centre, goes 100 right of and above it.
  expectNear(a->convertPointTo({0, 0}, nullptr), {300, 100});
  expectNear(a->convertPointFrom({300, 100}, nullptr), {0, 0});
  expectNear(b->convertPointTo({10, 0}, a.get()), {10, 0});
  a->setBounds({50, 0, 200, 200});  // scrolled contents
  a->setTransform(AffineTransform::identity());
  expectNear(b->convertPointTo({0, 0}, nullptr), {50, 100});
  Point back = root().convertPointTo(b->convertPointTo({7, 9}, nullptr), b.get());
  expectNear(back, {7, 9});
}

TEST_F(Fixture, OrderingAndTags) {
  auto a = add(root(), {0, 0, 10, 10}, 1);
  auto b = add(root(), {0, 0, 10, 10}, 2);
  auto c = std::make_shared<View>();
  c->setTag(3);
  root().insertSubviewBelow(c, a.get());
  ASSERT_EQ(root().subviews().size(), 3u);
  EXPECT_EQ(root().subviews()[0], c);
  EXPECT_EQ(root().layer().sublayers()[0], c->layerRef());
  root().bringSubviewToFront(c.get());
  EXPECT_EQ(root().subviews().back(), c);
  EXPECT_EQ(root().layer().sublayers().back(), c->layerRef());
  EXPECT_EQ(root().viewWithTag(2), b.get());
  EXPECT_EQ(root().viewWithTag(42), nullptr);
  b->addSubview(a);  // re-parenting
  EXPECT_EQ(a->superview(), b.get());
  EXPECT_EQ(root().subviews().size(), 2u);
  a->addSubview(b);  // a cycle is refused
  EXPECT_EQ(b->superview(), &root());
  EXPECT_EQ(a->window(), &window);
}

TEST_F(Fixture, ViewRemovedByItsOwnHandlerLivesUntilItReturns) {
  struct SelfRemoving : View {
    using View::View;
    bool* destroyed;
    void touchesBegan(const TouchSet&, const Event&) override {
      removeFromSuperview();
      setTag(77);  // still valid memory
      touched = true;
    }
    bool touched = false;
    ~SelfRemoving() override { *destroyed = true; }
  };
  bool destroyed = false;
  {
    auto v = std::make_shared<SelfRemoving>(Rect{0, 0, 50, 50});
    v->destroyed = &destroyed;
    root().addSubview(v);
  }
  window.touchBegan(1, {10, 10});
  EXPECT_TRUE(root().subviews().empty());
  EXPECT_FALSE(destroyed);  // the touch still refers to it
  window.touchEnded(1, {10, 10});
  EXPECT_TRUE(destroyed);
}
