// View tree: geometry, hit testing through transforms and hidden views, point
// conversion, ordering and lifetime.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/ui/Animator.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

// Builds small view trees in a window and checks their geometry, hit testing, point conversion,
// order, lifetime and layout passes. The fixture supplies the window, its root and a helper that
// adds tagged views; the tags then tell which view was found. The layout tests use views that
// count their own layouts: a first pass settles the tree, a change is made, and the difference
// after the next pass shows whom it reached. That pass goes from parent to child and through
// siblings in order, which decides whether a request made during it is served at once or by the
// next one.
struct Fixture : ::testing::Test {
  void SetUp() override { Animator::shared().resetForTests(); }
  Window window;
  View& root() { return window.rootView(); }
  // The frame is in the parent's coordinates. Parent and caller share the view, so it stays in the
  // tree even if the returned pointer is dropped.
  std::shared_ptr<View> add(View& parent, Rect frame, int tag) {
    auto v = std::make_shared<View>(frame);
    v->setTag(tag);
    parent.addSubview(v);
    return v;
  }
};

// Rotations by fractions of pi leave tiny rounding errors, so the points are compared with a
// tolerance instead of ==.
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
  // Scaling works about the centre (200, 200): the width of 100 becomes 200, so the frame's left
  // edge moves from 150 to 100.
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
  // Half its diagonal is about 70.7. (350, 105) is 55 below the centre and so inside; (302, 2) is
  // 48 away on both axes, 96 in sum, and so outside.
  c->setTransform(AffineTransform::rotation(M_PI / 4));  // a diamond around (350, 50)
  auto hidden = add(root(), {500, 0, 100, 100}, 4);
  hidden->setHidden(true);
  auto under = add(root(), {500, 0, 100, 100}, 5);
  // Added before the view with tag 5, it would lie beneath it; it has to be on top for the test to
  // show that a hidden view is skipped.
  root().bringSubviewToFront(hidden.get());
  auto faint = add(root(), {600, 0, 100, 100}, 6);
  // Nearly transparent is enough to be skipped: the point (650, 50) goes to the root.
  faint->setAlpha(0.005);
  auto inert = add(root(), {700, 0, 100, 100}, 7);
  inert->setUserInteractionEnabled(false);
  auto child = add(*inert, {0, 0, 50, 50}, 8);    // inside a non-interactive parent
  // In the window it covers 250 to 300 on both axes, but (260, 260) is outside its parent, so the
  // hit goes to the root and not to this view.
  auto outside = add(*a, {250, 250, 50, 50}, 9);  // beyond its parent's bounds

  struct Case {
    Point p;
    // 0 is the root, which gets no tag here, and -1 means no view at all. The rows for 149 and 150
    // show that the right and bottom edges do not belong to a view.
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
      // Fatal, because the next line dereferences the hit.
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
  // The rotation of a does not count here: it acts between a and its parent, not between b and a.
  expectNear(b->convertPointTo({10, 0}, a.get()), {10, 0});
  // Moving the bounds' origin to 50 shifts the contents 50 to the left, so b's corner shows at 100
  // - 50 = 50 in the window.
  a->setBounds({50, 0, 200, 200});  // scrolled contents
  a->setTransform(AffineTransform::identity());
  expectNear(b->convertPointTo({0, 0}, nullptr), {50, 100});
  // There and back by two routes: (7, 9) in b is (57, 109) in the window, and the root, which
  // shares the window's origin, takes it down to b again.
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
  // Views and layers keep separate lists, and both must change together, or drawing order and hit
  // order would differ.
  EXPECT_EQ(root().layer().sublayers()[0], c->layerRef());
  root().bringSubviewToFront(c.get());
  EXPECT_EQ(root().subviews().back(), c);
  EXPECT_EQ(root().layer().sublayers().back(), c->layerRef());
  EXPECT_EQ(root().viewWithTag(2), b.get());
  EXPECT_EQ(root().viewWithTag(42), nullptr);
  // Adding a view that already has a parent takes it out of there first, so the root goes from
  // three subviews to two.
  b->addSubview(a);  // re-parenting
  EXPECT_EQ(a->superview(), b.get());
  EXPECT_EQ(root().subviews().size(), 2u);
  // b already holds a, so this would close a ring; the call leaves b where it was, under the root.
  a->addSubview(b);  // a cycle is refused
  EXPECT_EQ(b->superview(), &root());
  EXPECT_EQ(a->window(), &window);
}

TEST_F(Fixture, ViewRemovedByItsOwnHandlerLivesUntilItReturns) {
  struct SelfRemoving : View {
    using View::View;
    // Points to a flag outside the view, since the view's own memory is gone when the flag is
    // read. It must be set before the view can be destroyed.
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
    // Lives in an inner block so that the tree holds the last reference when the touch begins.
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

// Layout reaches every view that waits for it, however deep, whatever made it
// wait; a pass over a still tree lays nothing out.
namespace {

struct CountingView : View {
  using View::View;
  void layoutSubviews() override {
    // Counted before the handler runs, so a handler that looks at the count sees the current
    // layout included.
    ++layouts;
    if (onLayout) onLayout();
  }
  int layouts = 0;
  std::function<void()> onLayout;
};

struct LayoutTree {
  std::shared_ptr<CountingView> a = std::make_shared<CountingView>(Rect{0, 0, 100, 100});
  std::shared_ptr<CountingView> b = std::make_shared<CountingView>(Rect{0, 0, 50, 50});
  std::shared_ptr<CountingView> c = std::make_shared<CountingView>(Rect{0, 0, 20, 20});
  std::shared_ptr<CountingView> sibling = std::make_shared<CountingView>(Rect{0, 0, 30, 30});
  // root > a > b > c, root > sibling; all laid out once.
  explicit LayoutTree(View& root) {
    root.addSubview(a);
    a->addSubview(b);
    b->addSubview(c);
    root.addSubview(sibling);
    // Settles what the adding left waiting, so that later counts show the effect of a change
    // alone.
    root.layoutIfNeeded();
  }
};

struct LayoutCase {
  const char* name;
  std::function<void(LayoutTree&)> change;
  // A difference from the count before the change, not a total.
  int cLayouts;        // c's layouts in the next pass
  int siblingLayouts;  // the sibling's layouts in the next pass
};

// Joins the fixture with the parameter interface, so each row gets its own window and tree.
struct LayoutReach : Fixture, ::testing::WithParamInterface<LayoutCase> {};

}  // namespace

TEST_P(LayoutReach, TheNextPassLaysOutWhatWaits) {
  LayoutTree tree(root());
  ASSERT_EQ(tree.c->layouts, 1);
  root().layoutIfNeeded();
  ASSERT_EQ(tree.c->layouts, 1);  // still: nothing runs again
  const int c0 = tree.c->layouts, s0 = tree.sibling->layouts;
  GetParam().change(tree);
  root().layoutIfNeeded();
  EXPECT_EQ(tree.c->layouts - c0, GetParam().cLayouts);
  EXPECT_EQ(tree.sibling->layouts - s0, GetParam().siblingLayouts);
  // Nothing waits afterwards.
  const int c1 = tree.c->layouts, s1 = tree.sibling->layouts;
  // Shows that the pass cleared the marks: a mark left behind would lay the views out again here.
  root().layoutIfNeeded();
  EXPECT_EQ(tree.c->layouts, c1);
  EXPECT_EQ(tree.sibling->layouts, s1);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LayoutReach,
    ::testing::Values(LayoutCase{"Nothing", [](LayoutTree&) {}, 0, 0},
                      LayoutCase{"DeepSetNeedsLayout", [](LayoutTree& t) { t.c->setNeedsLayout(); }, 1, 0},
                      LayoutCase{"DeepResize",
                                 [](LayoutTree& t) {
                                   // One point wider is enough; the later row that moves c without
                                   // changing its size expects no layout.
                                   t.c->setFrame({0, 0, 21, 20});
                                 },
                                 1, 0},
                      LayoutCase{"DeepBoundsResize",
                                 [](LayoutTree& t) {
                                   t.c->setBounds({0, 0, 20, 22});
                                 },
                                 1, 0},
                      LayoutCase{"MoveDoesNotLayOut",
                                 [](LayoutTree& t) {
                                   t.c->setFrame({5, 5, 20, 20});
                                 },
                                 0, 0},
                      LayoutCase{"SubtreeWaitingMovedIn",
                                 [](LayoutTree& t) {
                                   t.b->removeFromSuperview();
                                   // c is marked while its branch is cut off from the root, so the
                                   // mark cannot reach the root now; adding b to the sibling has
                                   // to bring it along.
                                   t.c->setNeedsLayout();
                                   t.sibling->addSubview(t.b);
                                 },
                                 1, 0},
                      LayoutCase{"ParentResizesChild",
                                 [](LayoutTree& t) {
                                   // b is laid out before its child, so the new size of c is still
                                   // served in the same pass.
                                   t.b->onLayout = [&t] { t.c->setFrame({0, 0, 10, 10}); };
                                   t.b->setNeedsLayout();
                                 },
                                 1, 0},
                      LayoutCase{"LayoutMarksALaterSibling",
                                 [](LayoutTree& t) {
                                   // The sibling comes after a and everything under it, so the
                                   // running pass has yet to reach it and serves it too.
                                   t.c->onLayout = [&t] { t.sibling->setNeedsLayout(); };
                                   t.c->setNeedsLayout();
                                 },
                                 1, 1},
                      LayoutCase{"NewViewAddedDeep",
                                 [](LayoutTree& t) {
                                   auto d = std::make_shared<CountingView>(Rect{0, 0, 5, 5});
                                   t.c->addSubview(d);
                                   t.c->onLayout = nullptr;
                                   // Checks the new view from inside the pass: the sibling comes
                                   // later, so d must have been laid out by then. c expects no
                                   // layout, as gaining a subview does not make it wait.
                                   t.sibling->onLayout = [d] { EXPECT_EQ(d->layouts, 1); };
                                   t.sibling->setNeedsLayout();
                                 },
                                 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A layout that asks an already visited view for another layout is served by
// the next pass.
TEST_F(Fixture, ALayoutAskedDuringAPassBehindItIsServedByTheNextPass) {
  LayoutTree tree(root());
  // The reverse of the row above where c marks the sibling: c has already been passed when this
  // runs, so its mark has to survive the pass.
  tree.sibling->onLayout = [&tree] { tree.c->setNeedsLayout(); };
  tree.sibling->setNeedsLayout();
  root().layoutIfNeeded();
  // Read after the first pass, so the last check counts what the second one does and nothing
  // earlier.
  const int c0 = tree.c->layouts;
  root().layoutIfNeeded();
  EXPECT_EQ(tree.c->layouts, c0 + 1);
}
