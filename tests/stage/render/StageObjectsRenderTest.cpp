// Headless drawing of the switcher's and LFO's link lines and of the car with
// its three wheels, on the black-and-white skin (black background, white links);
// every kind of object drawn grey on that skin at screen scales 1 and 2.
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/ui/LayerRenderer.h"
#include "stage/GeneratedPicturesFixture.h"
#include "stage/objects/MObjectCar.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/render/StageRenderer.h"

namespace stagetest {
namespace {

int brightness(uint32_t argb) {
  return ((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff);
}

TEST_F(StageTest, LinksAndCarWheelsAreDrawn) {
  auto s = makeStage();
  s->currentskin = 1;
  s->zoom_ratio = 1;
  auto target = ball(*s, 0, 1, 800, 200, 0.3f);
  auto sw = MObjectSwitcher::make(s.get(), 1, cpv(200, 200), 0.3f);
  s->objectsadd(sw);
  sw->switcherattachobject(target);
  auto other = ball(*s, 0, 1, 800, 400, 0.3f);
  auto lfo = MObjectLfo::make(s.get(), 1, cpv(100, 400), 4, 0, 0);
  s->objectsadd(lfo);
  lfo->lfoattachobject(other, true);
  auto car = MObjectCar::make(s.get(), 0, cpv(500, 650), 1);
  s->objectsadd(car);
  s->physic_loop_updaterender();
  lfo->updatelayer();
  auto img = StageRenderer::renderImage(*s);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(brightness(img->pixel(500, 100)), 0);    // background
  EXPECT_GT(brightness(img->pixel(500, 200)), 40);   // the switcher's link
  EXPECT_GT(brightness(img->pixel(500, 400)), 100);  // the LFO's link (white on this skin)
  const MObjectCarWheel& w = car->wheel(0);
  EXPECT_GT(brightness(img->pixel(static_cast<int>(w.imgcenter.x), static_cast<int>(w.imgcenter.y))), 100);
  EXPECT_GT(brightness(img->pixel(500, 650)), 100);  // the car body
}

// How far a pixel is from grey: its largest channel less its smallest.
int colourfulness(uint32_t argb) {
  const int r = (argb >> 16) & 0xff, g = (argb >> 8) & 0xff, b = argb & 0xff;
  return std::max({r, g, b}) - std::min({r, g, b});
}

TEST_F(GeneratedPicturesTest, TheBlackAndWhiteSkinDrawsEveryKindOfObjectInGreyAtBothScales) {
  auto s = makeStage();
  s->zoom_ratio = 1;
  for (int code = 0; code < 4; ++code) ball(*s, code, 1, 100 + 120 * code, 120, 0.4f);
  int x = 100;
  for (int code : {20, 21, 22, 23, 24, 26, 27, 28}) {
    object(*s, code, 1, x, 330, 0.4f);
    x += 115;
  }
  s->objectsadd(MObjectLine::make(s.get(), cpv(100, 700), cpv(500, 650), 1));
  auto lfo = MObjectLfo::make(s.get(), 1, cpv(700, 520), 4, 0, 0);
  s->objectsadd(lfo);
  lfo->lfoattachobject(ball(*s, 1, 1, 900, 520, 0.4f), true);
  auto sw = MObjectSwitcher::make(s.get(), 1, cpv(600, 120), 0.4f);
  s->objectsadd(sw);
  sw->switcherattachobject(ball(*s, 2, 1, 900, 120, 0.4f));
  parkedRope(*s, 600);
  // As the settings popup switches it.
  s->currentskin = 1;
  s->updateskin();
  s->physic_loop_updaterender();
  lfo->updatelayer();
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    auto img = tarvo::Image::blank(int(1024 * scale), int(768 * scale), scale);
    cairo_t* cr = cairo_create(img->surface());
    cairo_scale(cr, scale, scale);
    tarvo::LayerRenderer::render(cr, *StageRenderer::buildLayers(*s));
    cairo_destroy(cr);
    img->writePNG(std::string(TARVO_BINARY_DIR) + "/stage_bw_snapshot_" + std::to_string(int(scale)) +
                  "x.png");  // kept for a look
    int drawn = 0, coloured = 0;
    for (int py = 0; py < img->pixelHeight(); py += 2)
      for (int px = 0; px < img->pixelWidth(); px += 2) {
        const uint32_t p = img->pixel(px, py);
        drawn += (p & 0xffffff) != 0;
        coloured += colourfulness(p) > 24;
      }
    EXPECT_GT(drawn, 1000) << "the objects are drawn";
    EXPECT_EQ(coloured, 0);
  }
}

}  // namespace
}  // namespace stagetest
