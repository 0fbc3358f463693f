// A stage drawn headless to PNG: background, grid, line, balls and rope where
// the model places them.
#include <cstdint>

#include "platform/ui/Animator.h"
#include "stage/StageFixture.h"
#include "stage/render/StageRenderer.h"

namespace stagetest {
namespace {

int sumOfChannels(uint32_t argb) {
  return ((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff);
}

TEST_F(StageTest, HeadlessPngShowsBackgroundGridLineAndBalls) {
  auto s = makeStage();
  s->zoom_ratio = 1;
  s->updategrid();
  s->objectsadd(MObjectLine::make(s.get(), cpv(0, 600), cpv(1024, 600), 1));
  auto a = ball(*s, 0, 1, 300, 300);
  auto b = ball(*s, 1, 1, 700, 300);
  s->jointsadd(MJoint::make(s.get(), 0, a->body, b->body, cpvzero, cpvzero));
  s->physic_loop_updaterender();
  const std::string png = (root / "stage.png").string();
  ASSERT_TRUE(StageRenderer::writePNG(*s, png));
  StageRenderer::writePNG(*s, std::string(TARVO_BINARY_DIR) + "/stage_snapshot.png");  // kept for inspection
  auto img = tarvo::Image::fromFile(png);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->pixelWidth(), 1024);
  EXPECT_EQ(img->pixelHeight(), 768);
  const uint32_t bg = img->pixel(100, 150);
  EXPECT_EQ(bg >> 24, 0xffu);                              // an opaque background
  EXPECT_GT(sumOfChannels(img->pixel(300, 300)), sumOfChannels(bg) + 200);  // the circle
  EXPECT_GT(sumOfChannels(img->pixel(700, 300)), sumOfChannels(bg) + 200);  // the square
  EXPECT_GT(sumOfChannels(img->pixel(900, 600)), sumOfChannels(bg) + 200);  // the line bar
  EXPECT_GT(sumOfChannels(img->pixel(500, 300)), sumOfChannels(bg) + 50);   // the rope
  // A grid line lies at x = 409.6: slightly lighter than the background beside it.
  int best = 0;
  for (int x = 408; x <= 411; ++x) best = std::max(best, sumOfChannels(img->pixel(x, 150)));
  EXPECT_GT(best, sumOfChannels(bg));
  // Black-and-white skin: black background.
  s->currentskin = 1;
  auto dark = StageRenderer::renderImage(*s);
  EXPECT_EQ(dark->pixel(100, 150) & 0xffffffu, 0u);
}

// Objects drawn through an inner picture show it (a ring with a spoke when the
// picture is missing) turned by their turn and scaled by their pulse.
TEST_F(StageTest, InnerPicturesShowAtTheirObjects) {
  tarvo::Animator::shared().resetForTests();
  auto s = makeStage();
  s->zoom_ratio = 1;
  auto planet = object(*s, 21, 1, 200, 300, 1.0f);
  auto bumper = std::dynamic_pointer_cast<MObjectBumper>(object(*s, 23, 1, 500, 300, 1.0f));
  object(*s, 22, 1, 800, 300, 1.0f);
  object(*s, 20, 1, 500, 600, 1.0f, 2);
  s->physic_loop_updaterender();
  auto before = StageRenderer::renderImage(*s);
  const uint32_t bg = before->pixel(100, 150);
  // The ring's spoke points right of each centre.
  for (int x : {200 + 30, 500 + 30, 800 + 30})
    EXPECT_GT(sumOfChannels(before->pixel(x, 300)), sumOfChannels(bg) + 200) << x;
  EXPECT_LE(sumOfChannels(before->pixel(500, 300 - 30)), sumOfChannels(bg) + 50)
      << "not above the centre yet";
  tarvo::Animator::shared().advance(0.375);  // the planet turned a quarter, anticlockwise on screen
  EXPECT_GT(sumOfChannels(StageRenderer::renderImage(*s)->pixel(200, 300 - 30)), sumOfChannels(bg) + 200);
  bumper->collanimation();
  auto pulsed = StageRenderer::renderImage(*s);
  // At 1.4 times the size the ring (radius 45) reaches 63 points from the centre.
  int lit = 0;
  for (int x = 500 + 55; x <= 500 + 66; ++x)
    lit += sumOfChannels(pulsed->pixel(x, 300 + 8)) > sumOfChannels(bg) + 200;
  EXPECT_GT(lit, 0);
  // A cross without its picture shows its two bars at their full 200-point length (ratio 1).
  auto cross = object(*s, 26, 1, 300, 550, 1.0f);
  s->physic_loop_updaterender();
  auto withCross = StageRenderer::renderImage(*s);
  EXPECT_GT(sumOfChannels(withCross->pixel(300 + 95, 550)), sumOfChannels(bg) + 200);
  EXPECT_GT(sumOfChannels(withCross->pixel(300, 550 - 95)), sumOfChannels(bg) + 200);
  EXPECT_LE(sumOfChannels(withCross->pixel(300 + 60, 550 - 60)), sumOfChannels(bg) + 50);
  StageRenderer::writePNG(*s, std::string(TARVO_BINARY_DIR) + "/stage_objects_snapshot.png");  // kept for inspection
}

}  // namespace
}  // namespace stagetest
