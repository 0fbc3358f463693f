// Headless drawing of the switcher's and LFO's link lines and of the car with
// its three wheels, on the black-and-white skin (black background, white links).
#include <cstdint>

#include "stage/StageFixture.h"
#include "stage/objects/MObjectCar.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/render/StageRenderer.h"

namespace stagetest {
namespace {

int brightness(uint32_t argb) { return ((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff); }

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
  EXPECT_EQ(brightness(img->pixel(500, 100)), 0);         // background
  EXPECT_GT(brightness(img->pixel(500, 200)), 40);        // the switcher's link
  EXPECT_GT(brightness(img->pixel(500, 400)), 100);       // the LFO's link (white on this skin)
  const MObjectCarWheel& w = car->wheel(0);
  EXPECT_GT(brightness(img->pixel(static_cast<int>(w.imgcenter.x), static_cast<int>(w.imgcenter.y))), 100);
  EXPECT_GT(brightness(img->pixel(500, 650)), 100);       // the car body
}

}  // namespace
}  // namespace stagetest
