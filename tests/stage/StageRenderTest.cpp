// A stage drawn headless to PNG: background, grid, line, balls and rope where
// the model places them.
#include <cstdint>

#include "StageFixture.h"
#include "stage/StageRenderer.h"

namespace stagetest {
namespace {

int brightness(uint32_t argb) { return ((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff); }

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
  EXPECT_GT(brightness(img->pixel(300, 300)), brightness(bg) + 200);  // the circle
  EXPECT_GT(brightness(img->pixel(700, 300)), brightness(bg) + 200);  // the square
  EXPECT_GT(brightness(img->pixel(900, 600)), brightness(bg) + 200);  // the line bar
  EXPECT_GT(brightness(img->pixel(500, 300)), brightness(bg) + 50);   // the rope
  // A grid line lies at x = 409.6: slightly lighter than the background beside it.
  int best = 0;
  for (int x = 408; x <= 411; ++x) best = std::max(best, brightness(img->pixel(x, 150)));
  EXPECT_GT(best, brightness(bg));
  // Black-and-white skin: black background.
  s->currentskin = 1;
  auto dark = StageRenderer::renderImage(*s);
  EXPECT_EQ(dark->pixel(100, 150) & 0xffffffu, 0u);
}

}  // namespace
}  // namespace stagetest
