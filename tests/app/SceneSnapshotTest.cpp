// A small stage-like scene drawn from the generated pictures: background,
// line layers, turned balls and their shadows. Checked at probe points whose
// colour the scene decides.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "app/controls/MUtils.h"
#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {
// Renders one 512 by 384 frame and compares a few of its pixels with the colours the shapes should
// show. The test points the resources at the built bundle, stacks a background, three lines and
// four turned shapes with their shadows, then reads every probe from that single frame. The
// comparison takes the low three bytes one at a time, each within the tolerance, and ignores
// alpha.
bool near(uint32_t argb, uint32_t want, int tol) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int((argb >> s) & 0xFF) - int((want >> s) & 0xFF)) > tol) return false;
  return true;
}
}  // namespace

TEST(SceneSnapshot, StageObjectsFromTheBundle) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  AppPaths::resetForTests();
  Animator::shared().resetForTests();
  Window window(Window::Options{{512, 384}, 1, true, ""});
  auto bg = std::make_shared<ImageView>(Image::named("bg_3"));
  // Stops the test here when the background is missing, since the colours read later would mean
  // nothing.
  ASSERT_NE(bg->image(), nullptr);
  bg->setFrame({0, 0, 512, 384});
  window.rootView().addSubview(bg);
  auto stage = std::make_shared<View>(Rect{0, 0, 512, 384});
  window.rootView().addSubview(stage);

  auto lineImage = Image::named("shapes_line");
  auto shade = Image::named("shapes_line_shade");
  for (int i = 0; i < 3; ++i) {
    Point a{60.0 + 150 * i, 300}, b{160.0 + 150 * i, 250 - 40.0 * i};
    // The shadow layer goes in before its line so that the line covers it. It runs 8 points lower
    // and is 20 wide against the line's 12, so it shows along the edge.
    auto s = Layer::create();
    s->setContents(shade);
    s->setOpacity(0.6);
    stage->layer().addSublayer(s);
    MUtils::setLayerToLineFromAToB(*s, a + Point{0, 8}, b + Point{0, 8}, 20);
    auto l = Layer::create();
    l->setContents(lineImage);
    stage->layer().addSublayer(l);
    MUtils::setLayerToLineFromAToB(*l, a, b, 12);
  }
  const char* balls[] = {"shapes_circle_100", "shapes_square_100", "shapes_triangle_100",
                         "shapes_rectangle_100"};
  const char* shades[] = {"shapes_circle_shade", "shapes_square_shade", "shapes_triangle_shade",
                          "shapes_rectangle_shade"};
  // The centres fall at x = 80, 190, 300 and 410, all at y = 120. Each shape turns about its
  // centre, by 0, 0.3, 0.6 and 0.9 radians, so probes within 10 points of a centre stay on the
  // shape. Moving a shape means moving its probe.
  for (int i = 0; i < 4; ++i) {
    Point c{80.0 + 110 * i, 120};
    auto sh = std::make_shared<ImageView>(Image::named(shades[i]));
    sh->setFrame({0, 0, 80, 80});
    sh->setCenter(c + Point{6, 10});
    auto ball = std::make_shared<ImageView>(Image::named(balls[i]));
    ball->setFrame({0, 0, 70, 70});
    ball->setCenter(c);
    ball->setTransform(AffineTransform::rotation(0.3 * i));
    stage->addSubview(sh);
    stage->addSubview(ball);
  }
  auto frame = window.render();
  ASSERT_NE(frame, nullptr);
  struct Probe {
    int x, y;
    uint32_t rgb;
    int tol;
  } probes[] = {
      {80, 120, 0xE8505B, 40},   // circle body (its highlight lightens it a little)
      {190, 130, 0x14A098, 40},  // square
      {410, 125, 0x3F72AF, 40},  // rectangle
  };
  for (auto& p : probes)
    EXPECT_TRUE(near(frame->pixel(p.x, p.y), p.rgb, p.tol))
        << p.x << "," << p.y << " " << std::hex << frame->pixel(p.x, p.y);
  // The background is the dark red set colour, darker than any ball.
  uint32_t back = frame->pixel(20, 20);
  // Only red against green is compared here, so the exact shade of the picture may vary.
  EXPECT_GT((back >> 16) & 0xFF, (back >> 8) & 0xFF);
  if (const char* keep = std::getenv("TARVO_KEEP_SNAPSHOTS"))
    window.snapshotPNG(std::string(keep) + "/scene.png");
}
