// Frames drawn from damage: a frame after no change draws and uploads
// nothing, a moving ball redraws only where it was and where it is (a
// turning round one only what its disc reaches; also
// inside an opacity group, which is drawn offscreen only where its layers
// draw), and the frames drawn this way are exactly the frames drawn whole
// after every kind of change, at both screen scales.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <utility>

#include "platform/ui/LayerChangeScene.h"

using namespace tarvo;
using namespace tarvo::testscene;

namespace {

struct DamageFixture : ::testing::TestWithParam<double> {
  void SetUp() override { Animator::shared().resetForTests(); }
  double scale() const { return GetParam(); }
};

// A 20-point ball over a still background, at (x, y).
struct BallScene {
  std::unique_ptr<Window> window;
  LayerRef ball;
  BallScene(double scale, bool screen) {
    Window::Options o{{160, 120}, scale, !screen, ""};
    window = std::make_unique<Window>(o);
    window->rootView().setBackgroundColor(Color::rgb(0x203040));
    ball = Layer::create();
    ball->setAnchorPoint({0, 0});
    ball->setBounds({0, 0, 20, 20});
    ball->setPosition({40, 40});
    ball->setContents(solid(20, 20, 1, 1, 0, 0.9));
    window->rootView().layer().addSublayer(ball);
  }
  // The device pixels a ball at (x, y) may touch: its box and the two-pixel margin.
  DamageTracker::PixelRect box(double x, double y, double s) const {
    return {int(x * s) - 2, int(y * s) - 2, int(20 * s) + 4, int(20 * s) + 4};
  }
};

}  // namespace

TEST_P(DamageFixture, AFrameAfterNoChangeDrawsNothing) {
  BallScene scene(scale(), false);
  scene.window->renderChanges();
  EXPECT_EQ(scene.window->lastFrameStats().pixelsDrawn, std::int64_t(160 * 120 * scale() * scale()));
  for (int i = 0; i < 3; ++i) {
    scene.window->renderChanges();
    EXPECT_TRUE(scene.window->lastFrameStats().drawn.empty());
    EXPECT_EQ(scene.window->lastFrameStats().pixelsDrawn, 0);
  }
  EXPECT_FALSE(scene.window->wantsFrame());
}

TEST_P(DamageFixture, AMovingBallRedrawsOnlyItsOldAndNewRectangles) {
  BallScene scene(scale(), false);
  scene.window->renderChanges();
  scene.ball->setPosition({90, 40});
  EXPECT_TRUE(scene.window->wantsFrame());
  auto frame = pixels(scene.window->renderChanges());
  const double s = scale();
  const auto& stats = scene.window->lastFrameStats();
  ASSERT_EQ(stats.drawn.size(), 2u);
  EXPECT_EQ(stats.drawn[0], scene.box(90, 40, s));
  EXPECT_EQ(stats.drawn[1], scene.box(40, 40, s));
  EXPECT_EQ(stats.pixelsDrawn, 2 * scene.box(0, 0, s).area());
  EXPECT_EQ(frame, pixels(scene.window->render()));
}

// A round picture turning and drifting redraws what its disc can reach, not
// its turned box (a quarter wider at 45 degrees), and every frame is the
// frame drawn whole.
TEST_P(DamageFixture, ATurningRoundPictureRedrawsWhatItsDiscReaches) {
  BallScene scene(scale(), false);
  auto disc = Image::blank(24, 24);
  cairo_t* cr = cairo_create(disc->surface());
  cairo_arc(cr, 12, 12, 11, 0, 2 * M_PI);
  cairo_set_source_rgba(cr, 0.9, 0.3, 0.1, 0.95);
  cairo_fill(cr);
  cairo_destroy(cr);
  scene.ball->setBounds({0, 0, 24, 24});
  scene.ball->setAnchorPoint({0.5, 0.5});
  scene.ball->setPosition({80, 60});
  scene.ball->setContents(disc);
  scene.window->renderChanges();
  const double s = scale();
  for (int step = 1; step <= 8; ++step) {
    scene.ball->setTransform(AffineTransform::rotation(step * M_PI / 16));
    scene.ball->setPosition({80 + step * 0.7, 60 - step * 0.3});
    const auto frame = pixels(scene.window->renderChanges());
    const auto& drawn = scene.window->lastFrameStats().drawn;
    ASSERT_FALSE(drawn.empty());
    int x0 = drawn[0].x, x1 = drawn[0].x + drawn[0].w;
    for (const auto& r : drawn) x0 = std::min(x0, r.x), x1 = std::max(x1, r.x + r.w);
    // The disc's 22 points, a texel and the margins each side, and the
    // drift; the turned box alone is 38 points wide at 45 degrees.
    EXPECT_LE(x1 - x0, 34 * s) << "step " << step;
    EXPECT_EQ(frame, pixels(scene.window->render())) << "step " << step;
  }
}

// With a screen (SDL's dummy video driver): nothing is put on the screen for
// a frame with no change; a change puts only the rectangle it drew there.
TEST_P(DamageFixture, AScreenFrameShowsOnlyTheChangedRectangle) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  BallScene scene(scale(), true);
  ASSERT_FALSE(scene.window->isHeadless());
  const double s = scale();
  scene.window->present();
  EXPECT_TRUE(scene.window->lastFrameStats().presented);
  EXPECT_EQ(scene.window->lastFrameStats().pixelsUploaded, std::int64_t(160 * s) * std::int64_t(120 * s));
  scene.window->present();
  EXPECT_FALSE(scene.window->lastFrameStats().presented);
  EXPECT_EQ(scene.window->lastFrameStats().pixelsUploaded, 0);
  EXPECT_EQ(scene.window->presentedFrames(), 1u);
  scene.ball->setPosition({40, 50});
  scene.window->present();
  EXPECT_TRUE(scene.window->lastFrameStats().presented);
  // The old ball's box and the new one's, overlapping: one rectangle from
  // the old box's top to the new one's bottom.
  const auto top = scene.box(40, 40, s), bottom = scene.box(40, 50, s);
  EXPECT_EQ(scene.window->lastFrameStats().pixelsUploaded, std::int64_t(top.w) * (bottom.y + bottom.h - top.y));
}

TEST_P(DamageFixture, FramesDrawnFromDamageEqualFramesDrawnWholeAfterEveryChange) {
  for (const Change& change : kChanges) {
    Scene scene(scale());
    for (int i = 0; i < 3; ++i) {
      scene.step();
      ASSERT_EQ(pixels(scene.window->renderChanges()), scene.reference()) << change.name << " frame " << i;
    }
    change.apply(scene);
    auto changed = pixels(scene.window->renderChanges());
    EXPECT_GT(scene.window->lastFrameStats().pixelsDrawn, 0) << change.name;
    EXPECT_EQ(changed, scene.reference()) << change.name;
    for (int i = 0; i < 3; ++i) {
      scene.step();
      EXPECT_EQ(pixels(scene.window->renderChanges()), scene.reference())
          << change.name << " after, frame " << i;
    }
  }
}

// Custom drawing that asks for its redraws is drawn again only when it asks.
TEST_P(DamageFixture, CustomDrawingOnRequestIsDrawnWhenAsked) {
  BallScene scene(scale(), false);
  auto drawn = Layer::create();
  drawn->setFrame({100, 80, 30, 20});
  double shade = 0.2;
  drawn->setDrawHandler([&shade](cairo_t* cr, const Rect& r) {
    cairo_set_source_rgb(cr, shade, 0, 0);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
  });
  drawn->setDrawsOnlyOnRequest(true);
  scene.window->rootView().layer().addSublayer(drawn);
  scene.window->renderChanges();
  scene.window->renderChanges();
  EXPECT_EQ(scene.window->lastFrameStats().pixelsDrawn, 0);
  shade = 0.8;
  drawn->setNeedsDisplay();
  auto frame = pixels(scene.window->renderChanges());
  EXPECT_GT(scene.window->lastFrameStats().pixelsDrawn, 0);
  EXPECT_EQ(frame, pixels(scene.window->render()));
}

// A ball sweeping over translucent layers drawn by Cairo or under a layer's
// clip, so that its dirty rectangles cut through them: what lands in the
// margins around the rectangles must not stay there. (The shapes lie on
// whole pixels: Cairo's antialiasing of other shapes can differ by a level
// under a clip.)
TEST_P(DamageFixture, ABallSweepingOverCutShapesGivesTheWholeFrame) {
  auto framed = [](const Rect& frame) {
    auto l = Layer::create();
    l->setFrame(frame);
    return l;
  };
  const std::pair<const char*, std::function<LayerRef()>> unders[] = {
      {"border",
       [&] {
         auto l = framed({30, 30, 70, 40});
         l->setBorderWidth(2);
         l->setBorderColor(Color(1, 1, 1, 0.8));
         return l;
       }},
      {"stroked path",
       [&] {
         auto l = framed({30, 25, 70, 50});
         Path p;
         p.addRect({1, 1, 68, 48});
         l->setPath(p);
         l->setFillColor(Color(0.2, 0.8, 0.4, 0.5));
         l->setStrokeColor(Color(1, 1, 1, 0.7));
         l->setLineWidth(2);
         return l;
       }},
      {"rounded background",
       [&] {
         auto l = framed({30.2, 30.7, 70, 40});
         l->setCornerRadius(9);
         l->setBackgroundColor(Color(0.9, 0.3, 0.1, 0.6));
         return l;
       }},
      {"shadow",
       [&] {
         auto l = framed({35, 30, 60, 35});
         l->setBackgroundColor(Color::rgb(0x30C060));
         l->setShadowOpacity(0.6);
         l->setShadowRadius(3);
         return l;
       }},
      {"custom drawing",
       [&] {
         auto l = framed({30, 25, 70, 50});
         l->setDrawHandler([](cairo_t* cr, const Rect& r) {
           cairo_set_source_rgba(cr, 0.9, 0.9, 0.2, 0.7);
           cairo_rectangle(cr, r.minX() + 10, r.minY() + 10, 40, 20);
           cairo_fill(cr);
         });
         return l;
       }},
      {"centred picture",  // drawn by Cairo
       [&] {
         auto l = framed({30, 30, 70, 40});
         l->setContents(solid(50, 30, 0.2, 0.4, 0.9, 0.6));
         l->setContentsGravity(Layer::Gravity::Center);
         return l;
       }},
      {"picture and fill under a clip",
       [&] {
         auto clipper = framed({28, 28, 75, 45});
         clipper->setMasksToBounds(true);
         auto picture = framed({-10, -5, 90, 50});
         picture->setContents(solid(30, 20, 0.2, 0.4, 0.9, 0.6));
         picture->setTransform(AffineTransform::rotation(0.2));
         auto fill = framed({20, 10, 20, 20});
         fill->setBackgroundColor(Color(1, 0, 1, 0.5));
         clipper->addSublayer(picture);
         clipper->addSublayer(fill);
         return clipper;
       }},
  };
  for (const auto& [name, make] : unders) {
    BallScene scene(scale(), false);
    scene.window->rootView().layer().insertSublayer(make(), 0);
    scene.window->renderChanges();
    for (int i = 0; i < 12; ++i) {
      scene.ball->setPosition({15 + 8.3 * i, 20 + 3.1 * i});
      auto frame = pixels(scene.window->renderChanges());
      ASSERT_FALSE(scene.window->lastFrameStats().drawn.empty()) << name;
      ASSERT_EQ(frame, drawnFromScratch(*scene.window)) << name << " frame " << i;
    }
  }
}

// A tree built for each frame: only the layers of it that changed are drawn.
TEST_P(DamageFixture, ABuiltTreeRedrawsOnlyWhatMoved) {
  BallScene scene(scale(), false);
  double x = 10;
  auto host = Layer::create();
  host->setFrame({0, 0, 160, 120});
  host->setTreeBuilder([&x] {
    auto root = Layer::create();
    root->setFrame({0, 0, 160, 120});
    root->setBackgroundColor(Color::rgb(0x102030));
    auto dot = Layer::create();
    dot->setFrame({x, 90, 10, 10});
    dot->setBackgroundColor(Color::white());
    root->addSublayer(dot);
    return root;
  });
  scene.window->rootView().layer().insertSublayer(host, 0);
  scene.window->renderChanges();
  scene.window->renderChanges();
  EXPECT_EQ(scene.window->lastFrameStats().pixelsDrawn, 0);
  x = 30;
  auto frame = pixels(scene.window->renderChanges());
  const double s = scale();
  EXPECT_EQ(scene.window->lastFrameStats().drawn.size(), 2u);
  EXPECT_EQ(scene.window->lastFrameStats().pixelsDrawn,
            2 * std::int64_t(10 * s + 4) * std::int64_t(10 * s + 4));
  EXPECT_EQ(frame, pixels(scene.window->render()));
}

// An overlay at 0.9 opacity, as the tutorial's on a wide phone: a band at
// the top and a small hand at (x, y) far below it, outside the overlay's
// bounds (which draw nothing themselves).
struct OverlayScene : BallScene {
  LayerRef overlay, band, hand;
  explicit OverlayScene(double scale) : BallScene(scale, false) {
    overlay = Layer::create();
    overlay->setFrame({0, 0, 160, 40});
    overlay->setOpacity(0.9);
    band = Layer::create();
    band->setFrame({10, 4, 140, 16});
    band->setBackgroundColor(Color(0.9, 0.8, 0.7, 1));
    overlay->addSublayer(band);
    hand = Layer::create();
    hand->setAnchorPoint({0, 0});
    hand->setBounds({0, 0, 20, 20});
    hand->setPosition({100, 80});
    hand->setContents(solid(20, 20, 0.2, 0.9, 0.9, 0.8));
    hand->setOpacity(0.5);
    overlay->addSublayer(hand);
    window->rootView().layer().addSublayer(overlay);
  }
};

// The hand's move damages only where it was and where it is, not all that the
// overlay's group covers.
TEST_P(DamageFixture, AMoveInsideAnOpacityGroupRedrawsOnlyItsOldAndNewRectangles) {
  OverlayScene scene(scale());
  scene.window->renderChanges();
  scene.hand->setPosition({110, 85});
  auto frame = pixels(scene.window->renderChanges());
  const double s = scale();
  const auto& stats = scene.window->lastFrameStats();
  ASSERT_EQ(stats.drawn.size(), 1u) << "the two boxes overlap";
  const auto was = scene.box(100, 80, s), now = scene.box(110, 85, s);
  EXPECT_EQ(stats.drawn[0],
            (DamageTracker::PixelRect{was.x, was.y, now.x + now.w - was.x, now.y + now.h - was.y}));
  EXPECT_EQ(frame, pixels(scene.window->render()));
  // The overlay's fade changes all it covers.
  scene.overlay->setOpacity(0.5);
  frame = pixels(scene.window->renderChanges());
  EXPECT_GT(scene.window->lastFrameStats().pixelsDrawn, 2 * now.area());
  EXPECT_EQ(frame, pixels(scene.window->render()));
}

// A group is drawn offscreen only over the separate places its layers draw,
// not over the whole window it spans.
TEST_P(DamageFixture, AnOpacityGroupIsDrawnOffscreenOnlyWhereItsLayersDraw) {
  OverlayScene scene(scale());
  const double s = scale();
  const DamageTracker::PixelRect band{int(10 * s) - 2, int(4 * s) - 2, int(140 * s) + 4, int(16 * s) + 4};
  scene.window->render();
  EXPECT_EQ(scene.window->lastFrameStats().pixelsOffscreen, band.area() + scene.box(100, 80, s).area());
  scene.hand->setPosition({110, 85});
  scene.window->renderChanges();
  EXPECT_GT(scene.window->lastFrameStats().pixelsOffscreen, 0);
  EXPECT_LT(scene.window->lastFrameStats().pixelsOffscreen, band.area())
      << "a partial frame draws its groups only within the damage";
}

namespace {

// A group of `size` at `opacity` over a picture filling it.
LayerRef groundedGroup(Size size, double opacity) {
  auto group = Layer::create();
  group->setFrame({0, 0, size.width, size.height});
  group->setOpacity(opacity);
  auto ground = Layer::create();
  ground->setFrame({0, 0, size.width, size.height});
  ground->setContents(solid(int(size.width / 10), int(size.height / 10), 0.2, 0.6, 0.3));
  group->addSublayer(ground);
  return group;
}

}  // namespace

// A window-wide group with a background of its own (the home page's stage
// behind its opacity, say), and two small things moving in it far apart, one
// of them in a group inside it, turning and crossing the dirty rectangles'
// margins: a frame draws the groups offscreen only around the two dirty
// rectangles, not over the box that holds both, with the same pixels as a
// whole frame.
TEST_P(DamageFixture, AWideGroupIsDrawnOffscreenOnlyAroundItsDamage) {
  BallScene scene(scale(), false);
  auto stage = groundedGroup({160, 120}, 0.4);
  auto left = Layer::create();
  left->setBounds({0, 0, 12, 12});
  Path disc;
  disc.addRoundedRect({0, 0, 12, 12}, 6);
  left->setPath(disc);
  left->setFillColor(Color::rgb(0xE0C040));
  stage->addSublayer(left);
  auto inner = Layer::create();
  inner->setFrame({100, 70, 60, 50});
  inner->setOpacity(0.7);
  auto innerGround = Layer::create();
  innerGround->setFrame({0, 0, 60, 50});
  innerGround->setBackgroundColor(Color::rgb(0x6030A0));
  inner->addSublayer(innerGround);
  auto right = Layer::create();
  right->setBounds({0, 0, 14, 10});
  right->setContents(solid(7, 5, 0.9, 0.3, 0.2, 0.9));
  inner->addSublayer(right);
  stage->addSublayer(inner);
  scene.window->rootView().layer().addSublayer(stage);
  const double s = scale();
  const std::int64_t window = std::int64_t(160 * s) * std::int64_t(120 * s);
  for (int i = 0; i < 6; ++i) {
    left->setPosition({14 + 0.7 * i, 12 + 0.3 * i});
    left->setTransform(AffineTransform::rotation(0.2 * i));
    right->setPosition({40 - 0.6 * i, 33 + 0.4 * i});
    right->setTransform(AffineTransform::rotation(-0.3 * i));
    auto frame = pixels(scene.window->renderChanges());
    const auto stats = scene.window->lastFrameStats();
    EXPECT_EQ(frame, pixels(scene.window->render())) << "frame " << i;
    if (i == 0) continue;  // the first frame is drawn whole
    ASSERT_EQ(stats.drawn.size(), 2u) << "frame " << i;
    std::int64_t around = 0;  // each dirty rectangle with the clip margin, twice (two groups)
    for (const auto& r : stats.drawn)
      around += 2 * DamageTracker::grow(r, LayerRenderer::kClipMargin, int(160 * s), int(120 * s)).area();
    EXPECT_GT(stats.pixelsOffscreen, 0) << "frame " << i;
    EXPECT_LE(stats.pixelsOffscreen, around)
        << "frame " << i << ": the groups took " << stats.pixelsOffscreen << " pixels offscreen of the window's "
        << window << " around dirty rectangles " << stats.drawn[0].x << "," << stats.drawn[0].y << " and "
        << stats.drawn[1].x << "," << stats.drawn[1].y;
  }
}

// A group whose layers lie far apart is drawn in one piece per island; when
// something moves in each island, every island's dirty rectangles are drawn.
TEST_P(DamageFixture, AMoveInEachIslandOfAGroupIsDrawn) {
  BallScene scene(scale(), false);
  auto group = Layer::create();
  group->setFrame({0, 0, 160, 120});
  group->setOpacity(0.5);
  auto left = Layer::create(), right = Layer::create();
  left->setBounds({0, 0, 12, 12});
  left->setBackgroundColor(Color::rgb(0xE0C040));
  right->setBounds({0, 0, 14, 10});
  right->setContents(solid(7, 5, 0.9, 0.3, 0.2, 0.9));
  group->addSublayer(left);
  group->addSublayer(right);
  scene.window->rootView().layer().addSublayer(group);
  for (int i = 0; i < 6; ++i) {
    left->setPosition({20 + 0.7 * i, 20 + 0.4 * i});
    right->setPosition({130 - 0.6 * i, 95 + 0.3 * i});
    const auto frame = pixels(scene.window->renderChanges());
    ASSERT_EQ(frame, drawnFromScratch(*scene.window)) << "frame " << i;
  }
}

// A translucent group whose first drawing is an opaque ground of its own
// (the home page's stage at 0.4 over its black), over an underlay of one
// colour with a striped picture on part of it. A picture, a disc and a
// group inside it move over the underlay's edges. Where the ground covers a
// dirty rectangle, a partial frame draws the group straight onto the frame
// and paints it over the kept underlay, with no offscreen surface; every
// frame, drawn that way or offscreen, is the frame drawn whole.
TEST_P(DamageFixture, AGroupOverItsOpaqueGroundIsDrawnOnTheFrameWithTheSamePixels) {
  struct Case {
    const char* name;
    // The group's layers: what holds the movers, under the group.
    std::function<LayerRef(const LayerRef& group, std::vector<LayerRef>& movers)> ground;
    // Whether partial frames take no offscreen surface while only the
    // picture and the disc move (or either, as the dirty rectangles fall).
    enum { OnTheFrame, Offscreen, Either } expect;
  };
  auto plainGround = [](const Rect& frame, Color colour) {
    auto ground = Layer::create();
    ground->setFrame(frame);
    ground->setBackgroundColor(colour);
    return ground;
  };
  const Color black = Color::rgb(0x000000);
  const Case cases[] = {
      {"ground",
       [&](const LayerRef& group, std::vector<LayerRef>&) {
         auto ground = plainGround({0, 0, 160, 120}, black);
         group->addSublayer(ground);
         return ground;
       },
       Case::OnTheFrame},
      {"ground in a tree built for each frame",
       [&](const LayerRef& group, std::vector<LayerRef>& movers) {
         auto host = Layer::create();
         host->setFrame({0, 0, 160, 120});
         auto holder = Layer::create();  // keeps the movers between the trees
         host->setTreeBuilder([&movers, plainGround, black] {
           auto ground = plainGround({0, 0, 160, 120}, black);
           for (const auto& m : movers) ground->addSublayer(m);
           return ground;
         });
         group->addSublayer(host);
         return holder;
       },
       Case::OnTheFrame},
      {"ground under a clipping layer",
       [&](const LayerRef& group, std::vector<LayerRef>&) {
         auto clipper = Layer::create();
         clipper->setFrame({0, 0, 160, 120});
         clipper->setMasksToBounds(true);
         auto ground = plainGround({0, 0, 160, 120}, black);
         clipper->addSublayer(ground);
         group->addSublayer(clipper);
         return ground;
       },
       Case::Offscreen},
      {"translucent ground",
       [&](const LayerRef& group, std::vector<LayerRef>&) {
         auto ground = plainGround({0, 0, 160, 120}, Color(0.1, 0.1, 0.1, 0.9));
         group->addSublayer(ground);
         return ground;
       },
       Case::Offscreen},
      {"rounded ground",
       [&](const LayerRef& group, std::vector<LayerRef>&) {
         auto ground = plainGround({0, 0, 160, 120}, black);
         ground->setCornerRadius(6);
         group->addSublayer(ground);
         return ground;
       },
       Case::Offscreen},
      {"turned ground",
       [&](const LayerRef& group, std::vector<LayerRef>&) {
         auto ground = plainGround({0, 0, 160, 120}, black);
         ground->setTransform(AffineTransform::rotation(0.05));
         group->addSublayer(ground);
         return ground;
       },
       Case::Offscreen},
      // The disc, outside the ground, is an island of the group of its own.
      {"ground the movers leave",
       [&](const LayerRef& group, std::vector<LayerRef>&) {
         auto ground = plainGround({30, 20, 90, 70}, black);
         group->addSublayer(ground);
         return ground;
       },
       Case::Either},
  };
  const double s = scale();
  for (const Case& c : cases) {
    Window window(Window::Options{{160, 120}, s, true, ""});
    window.rootView().setBackgroundColor(Color::rgb(0x203040));
    auto stripes = Image::blank(16, 12);
    cairo_t* cr = cairo_create(stripes->surface());
    for (int i = 0; i < 16; i += 2) {
      cairo_rectangle(cr, i, 0, 1, 12);
      cairo_set_source_rgba(cr, 0.9, 0.6, 0.1 * i / 2, 1);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    auto underlay = Layer::create();
    underlay->setFrame({70, 50, 90, 70});
    underlay->setContents(stripes);
    window.rootView().layer().addSublayer(underlay);
    auto group = Layer::create();
    group->setFrame({0, 0, 160, 120});
    group->setOpacity(0.4);
    std::vector<LayerRef> movers;
    auto ball = Layer::create();
    ball->setBounds({0, 0, 18, 18});
    ball->setContents(solid(18, 18, 1, 1, 0, 0.8));
    auto disc = Layer::create();
    disc->setBounds({0, 0, 14, 14});
    Path round;
    round.addRoundedRect({0, 0, 14, 14}, 7);
    disc->setPath(round);
    disc->setFillColor(Color(0.3, 0.8, 0.9, 0.9));
    auto inner = Layer::create();  // a group inside the group
    inner->setBounds({0, 0, 16, 12});
    inner->setOpacity(0.6);
    auto innerA = Layer::create(), innerB = Layer::create();
    innerA->setFrame({0, 0, 10, 12});
    innerA->setBackgroundColor(Color::rgb(0xC04080));
    innerB->setFrame({6, 2, 10, 8});
    innerB->setBackgroundColor(Color::rgb(0x80C040));
    inner->addSublayer(innerA);
    inner->addSublayer(innerB);
    movers = {ball, disc, inner};
    const LayerRef holder = c.ground(group, movers);
    for (const auto& m : movers) holder->addSublayer(m);
    window.rootView().layer().addSublayer(group);
    inner->setPosition({20, 100});
    int onTheFrame = 0;
    for (int i = 0; i < 14; ++i) {
      ball->setPosition({50 + 4.3 * i, 40 + 2.9 * i});
      ball->setTransform(AffineTransform::rotation(0.1 * i));
      disc->setPosition({110 - 3.7 * i, 75 + 0.6 * i});
      if (i >= 8) inner->setPosition({20 + 5.2 * (i - 8), 100 - 1.3 * (i - 8)});
      const auto frame = pixels(window.renderChanges());
      const auto stats = window.lastFrameStats();
      ASSERT_EQ(frame, drawnFromScratch(window)) << c.name << ", frame " << i;
      if (!stats.drawn.empty() && stats.pixelsDrawn < std::int64_t(160 * s) * std::int64_t(120 * s) &&
          stats.pixelsOffscreen == 0)
        ++onTheFrame;
    }
    if (c.expect == Case::OnTheFrame) {
      EXPECT_GE(onTheFrame, 3) << c.name;
    } else if (c.expect == Case::Offscreen) {
      EXPECT_EQ(onTheFrame, 0) << c.name;
    }
  }
}

// A group over a large window is drawn offscreen in bands of rows, each
// with a margin above and below, so that no offscreen surface takes the
// window's memory: its whole frames and its partial ones (a large change and
// small ones) are the frames drawn in one piece, with shapes, a turned
// picture and a group inside it crossing the bands' edges.
TEST_P(DamageFixture, AGroupOverALargeWindowIsTheSameDrawnInBands) {
  const double s = scale();
  Window window(Window::Options{{1000, 700}, s, true, ""});  // more than one band at both scales
  window.rootView().setBackgroundColor(Color::rgb(0x203040));
  auto stage = groundedGroup({1000, 700}, 0.6);
  std::vector<LayerRef> movers;
  for (int i = 0; i < 6; ++i) {
    auto disc = Layer::create();
    disc->setBounds({0, 0, 90, 90});
    Path p;
    p.addRoundedRect({0, 0, 90, 90}, 45);
    disc->setPath(p);
    disc->setFillColor(Color(0.9, 0.2 * i, 0.3, 0.8));
    disc->setStrokeColor(Color::white());
    disc->setLineWidth(3);
    stage->addSublayer(disc);
    movers.push_back(disc);
  }
  auto picture = Layer::create();
  picture->setBounds({0, 0, 300, 200});
  picture->setContents(solid(30, 20, 0.9, 0.8, 0.1, 0.7));
  stage->addSublayer(picture);
  auto inner = Layer::create();
  inner->setFrame({50, 150, 400, 300});
  inner->setOpacity(0.5);
  auto innerGround = Layer::create();
  innerGround->setFrame({10, 10, 380, 280});
  innerGround->setBackgroundColor(Color::rgb(0x6030A0));
  innerGround->setCornerRadius(20);
  inner->addSublayer(innerGround);
  stage->addSublayer(inner);
  window.rootView().layer().addSublayer(stage);
  auto reference = [&] { return drawnFromScratch(window); };
  for (int i = 0; i < 5; ++i) {
    for (size_t k = 0; k < movers.size(); ++k)
      movers[k]->setPosition({60 + 110.0 * k + 1.3 * i, 70 + 80.0 * k + 0.7 * i});
    picture->setPosition({350 + 0.9 * i, 280 - 1.1 * i});
    picture->setTransform(AffineTransform::rotation(0.3 + 0.1 * i));
    if (i == 2) inner->setPosition({260, 290});  // a large change: drawn whole
    const auto frame = pixels(window.renderChanges());
    EXPECT_EQ(frame, reference()) << "frame " << i;
  }
  EXPECT_EQ(pixels(window.render()), reference());
}

// A translucent row of pictures over a stage whose ball moves beneath it (the
// home page's tiles over its drifting stage): once the row has stood still
// for two frames, partial frames paint it from its kept pixels, and every
// frame is the frame drawn whole, also after changes inside the row (a
// drawing redrawn on request, a picture nudged by part of a pixel, the
// row's opacity), each of which the row's kept pixels follow.
TEST_P(DamageFixture, AStillGroupOverAChangeIsPaintedFromItsKeptPixelsWithTheSamePixels) {
  const double s = scale();
  Window window(Window::Options{{160, 120}, s, true, ""});
  window.rootView().setBackgroundColor(Color::rgb(0x203040));
  auto stage = groundedGroup({160, 120}, 0.4);
  auto ball = Layer::create();
  ball->setBounds({0, 0, 24, 24});
  Path disc;
  disc.addRoundedRect({0, 0, 24, 24}, 12);
  ball->setPath(disc);
  ball->setFillColor(Color::rgb(0xE0C040));
  stage->addSublayer(ball);
  window.rootView().layer().addSublayer(stage);
  auto row = Layer::create();
  row->setFrame({10.4, 30.3, 140, 60});
  row->setOpacity(0.95);
  auto tile = Layer::create();
  tile->setFrame({3.3, 4.7, 60.2, 45.1});
  tile->setContents(solid(31, 23, 0.7, 0.2, 0.3));
  row->addSublayer(tile);
  auto drawn = Layer::create();  // text, say
  drawn->setFrame({70.6, 4.7, 60.2, 45.1});
  drawn->setDrawsOnlyOnRequest(true);
  double shade = 0.3;
  drawn->setDrawHandler([&shade](cairo_t* cr, const Rect& r) {
    cairo_arc(cr, r.midX(), r.midY(), 18, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, shade, 0.8, 0.4, 0.9);
    cairo_fill(cr);
  });
  row->addSublayer(drawn);
  auto inner = Layer::create();  // a group inside the row, over the tile
  inner->setFrame({20, 20, 70, 30});
  inner->setOpacity(0.7);
  auto innerShape = Layer::create();
  innerShape->setFrame({0, 0, 70, 30});
  innerShape->setBackgroundColor(Color::rgb(0x3060C0));
  innerShape->setCornerRadius(9);
  inner->addSublayer(innerShape);
  row->addSublayer(inner);
  window.rootView().layer().addSublayer(row);
  auto reference = [&] { return drawnFromScratch(window); };
  const std::function<void()> changes[] = {
      [] {},
      [&] {
        shade = 0.9;
        drawn->setNeedsDisplay();
      },
      [&] { tile->setPosition({tile->position().x + 0.4, tile->position().y}); },
      [&] { row->setOpacity(0.8); },
  };
  int frame = 0;
  for (size_t c = 0; c < std::size(changes); ++c) {
    changes[c]();
    const std::uint64_t paintsBefore = window.groupPixelCache().paintCount();
    for (int i = 0; i < 8; ++i, ++frame) {
      // Under the row, across its pieces, and once partly out of it.
      ball->setPosition({30 + 9.3 * i + 0.6 * frame, 40 + 3.1 * i + 0.2 * frame});
      ASSERT_EQ(pixels(window.renderChanges()), reference()) << "change " << c << ", frame " << i;
    }
    EXPECT_GT(window.groupPixelCache().paintCount(), paintsBefore) << "change " << c;
    EXPECT_GT(window.groupPixelCache().memoryBytes(), 0u);
    EXPECT_LE(window.groupPixelCache().memoryBytes(), GroupPixelCache::kMaxBytes);
  }
}

// The same row inside a layer that clips it, its edge between pixels and the
// ball crossing it: the row's pixels stay cut by that clip in every frame.
TEST_P(DamageFixture, AStillGroupInAClippingLayerStaysClipped) {
  const double s = scale();
  Window window(Window::Options{{160, 120}, s, true, ""});
  window.rootView().setBackgroundColor(Color::rgb(0x203040));
  auto ball = Layer::create();
  ball->setBounds({0, 0, 30, 30});
  ball->setBackgroundColor(Color::rgb(0xE0C040));
  window.rootView().layer().addSublayer(ball);
  auto clipper = Layer::create();
  clipper->setFrame({20.3, 20.6, 90.4, 70.2});
  clipper->setMasksToBounds(true);
  auto row = Layer::create();
  row->setFrame({-10, -10, 140, 100});
  row->setOpacity(0.9);
  auto tile = Layer::create();
  tile->setFrame({0, 0, 140, 100});
  tile->setContents(solid(14, 10, 0.7, 0.2, 0.3));
  row->addSublayer(tile);
  clipper->addSublayer(row);
  window.rootView().layer().addSublayer(clipper);
  auto reference = [&] { return drawnFromScratch(window); };
  for (int i = 0; i < 10; ++i) {
    ball->setPosition({95 + 1.7 * i, 80 + 1.1 * i});  // across the clip's bottom right corner
    ASSERT_EQ(pixels(window.renderChanges()), reference()) << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, DamageFixture, ::testing::Values(1.0, 2.0));

// Drawing that its clips leave nothing of (a row scrolled out of a list) is
// not done, in whole frames too; the same drawing scrolled into view is.
TEST_P(DamageFixture, DrawingClippedAwayIsNotDone) {
  BallScene scene(scale(), false);
  auto list = Layer::create();
  list->setFrame({10, 80, 60, 20});
  list->setMasksToBounds(true);
  auto row = Layer::create();
  row->setFrame({0, 30, 60, 20});  // below the list's bounds
  int draws = 0;
  row->setDrawHandler([&draws](cairo_t* cr, const Rect& r) {
    ++draws;
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.2);
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
  });
  row->setDrawsOnlyOnRequest(true);
  list->addSublayer(row);
  scene.window->rootView().layer().addSublayer(list);
  scene.window->render();
  scene.window->renderChanges();
  EXPECT_EQ(draws, 0);
  row->setPosition({30, 10});  // scrolled into view
  auto frame = pixels(scene.window->renderChanges());
  EXPECT_EQ(draws, 1);
  EXPECT_EQ(frame, pixels(scene.window->render()));
  EXPECT_EQ(draws, 1) << "a whole frame paints the drawing's kept picture";
}

// Layers that say where they draw cost a frame nothing when that lies wholly
// outside what the window shows: a row of a thousand tiles takes the steps of
// the few in view, and its frames, scrolled too, are those of a row whose
// layers say nothing.
TEST_P(DamageFixture, LayersDrawingWhollyOutsideTheWindowTakeNoSteps) {
  struct Row {
    BallScene scene;
    LayerRef content;
    Row(double scale, int tiles, bool extents) : scene(scale, false) {
      auto list = Layer::create();
      list->setFrame({0, 60, 160, 50});
      list->setMasksToBounds(true);
      content = Layer::create();
      content->setAnchorPoint({0, 0});
      content->setBounds({0, 0, 30.0 * tiles, 50});
      content->setPosition({-15, 0});
      for (int i = 0; i < tiles; ++i) {
        auto tile = Layer::create();
        tile->setFrame({30.0 * i, 0, 25, 30});
        tile->setBackgroundColor(Color::rgb(i % 2 ? 0xC04020 : 0x2040C0));
        auto shadow = Layer::create();  // below the tile's bounds
        shadow->setFrame({2, 30, 25, 8});
        shadow->setBackgroundColor(Color::black().withAlpha(0.5));
        tile->addSublayer(shadow);
        if (extents) tile->setDrawingExtent({0, 0, 27, 38});
        content->addSublayer(tile);
      }
      list->addSublayer(content);
      scene.window->rootView().layer().addSublayer(list);
    }
    std::vector<uint8_t> frame() { return pixels(scene.window->renderChanges()); }
    size_t steps() const { return scene.window->lastFrameStats().steps; }
  };
  Row few(scale(), 10, true), many(scale(), 1000, true), plain(scale(), 1000, false);
  EXPECT_EQ(many.frame(), plain.frame());
  few.frame();
  EXPECT_EQ(many.steps(), few.steps());
  EXPECT_LT(many.steps(), plain.steps());
  for (double x : {-45.0, -120.0, -14000.0}) {  // scrolled: tiles come into view and leave it
    many.content->setPosition({x, 0});
    plain.content->setPosition({x, 0});
    EXPECT_EQ(many.frame(), plain.frame()) << x;
    EXPECT_EQ(many.scene.window->lastFrameStats().drawn, plain.scene.window->lastFrameStats().drawn) << x;
  }
}
