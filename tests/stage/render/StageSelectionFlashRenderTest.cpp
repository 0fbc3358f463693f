// What the stage draws over its objects, read from headless renders with the
// build's generated pictures at screen scales 1 and 2: the selection frame's
// four corner marks around the selected object, a ball's hit flash fading
// back to the ball, and the larger balls of the home stage.
#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Screen.h"
#include "stage/GeneratedPicturesFixture.h"
#include "stage/render/StageRenderer.h"

namespace stagetest {
namespace {

int flashBrightness(uint32_t argb) {
  return ((argb >> 16) & 0xff) + ((argb >> 8) & 0xff) + (argb & 0xff);
}

class StageOverlayRenderTest : public GeneratedPicturesTest {
 protected:
  void TearDown() override {
    tarvo::Screen::setScale(1);
    GeneratedPicturesTest::TearDown();
  }

  // The stage as the screen shows it at that scale: 1024 x 768 points.
  static tarvo::ImageRef render(const MStage& s, double scale) {
    auto img = tarvo::Image::blank(static_cast<int>(1024 * scale), static_cast<int>(768 * scale), scale);
    cairo_t* cr = cairo_create(img->surface());
    cairo_scale(cr, scale, scale);
    tarvo::LayerRenderer::render(cr, *StageRenderer::buildLayers(s));
    cairo_destroy(cr);
    return img;
  }
  // The pixel under a point (stage-view points) of a render at that scale.
  static uint32_t at(const tarvo::ImageRef& img, double scale, double x, double y) {
    return img->pixel(static_cast<int>(std::floor(x * scale)), static_cast<int>(std::floor(y * scale)));
  }
};

struct SelectionCase {
  double scale;
  int skin;
};

class SelectionFrameRenderTest : public StageOverlayRenderTest,
                                 public ::testing::WithParamInterface<SelectionCase> {};

// The corner marks sit 6.5 points out from each corner of the frame, their
// arms running back along its edges; they go with the selection and with full
// screen.
TEST_P(SelectionFrameRenderTest, CornerMarksFrameTheSelectedObject) {
  const SelectionCase c = GetParam();
  tarvo::Screen::setScale(c.scale);
  auto s = makeStage();
  s->currentskin = c.skin;
  s->updateskin();
  s->gridsethidden(true);
  auto b = ball(*s, 0, 1, 500, 400, 1.0f);
  auto other = ball(*s, 1, 1, 200, 200, 1.0f);
  s->physic_loop_updaterender();
  const auto plain = render(*s, c.scale);

  s->setselectionobject(b);
  s->objectselectionview.updateframe();
  s->objectselectionview.updatedisplay();
  const auto selected = render(*s, c.scale);
  const std::string tag = "_x" + std::to_string(static_cast<int>(c.scale)) + "_skin" + std::to_string(c.skin);
  selected->writePNG(std::string(TARVO_BINARY_DIR) + "/stage_selection" + tag + ".png");  // for inspection

  const MObjectSelection& frame = s->objectselectionview;
  ASSERT_FLOAT_EQ(frame.width, 100);
  const double left = frame.center.x - frame.width / 2, right = frame.center.x + frame.width / 2;
  const double top = frame.center.y - frame.height / 2, bottom = frame.center.y + frame.height / 2;
  struct Corner {
    double x, y;
    int ox, oy;  // away from the frame
  } corners[] = {{left, top, -1, -1}, {right, top, 1, -1}, {right, bottom, 1, 1}, {left, bottom, -1, 1}};
  for (const Corner& k : corners) {
    SCOPED_TRACE(testing::Message() << "corner " << k.x << "," << k.y);
    const double vx = k.x + 6.5 * k.ox, vy = k.y + 6.5 * k.oy;
    // The mark's corner and a point on each arm are near white, where the background was not.
    for (auto [x, y] : {std::pair{vx, vy}, std::pair{vx - 10 * k.ox, vy}, std::pair{vx, vy - 10 * k.oy}}) {
      EXPECT_GT(flashBrightness(at(selected, c.scale, x, y)), 640) << x << "," << y;
      EXPECT_LT(flashBrightness(at(plain, c.scale, x, y)), 500) << x << "," << y;
    }
    // Outside the L the stage shows through.
    EXPECT_LE(colourDistance(at(selected, c.scale, vx + 6 * k.ox, vy + 6 * k.oy),
                             at(plain, c.scale, vx + 6 * k.ox, vy + 6 * k.oy)),
              2);
  }
  // The framed object and the rest of the stage are drawn as before.
  for (auto [x, y] : {std::pair{500.0, 400.0}, std::pair{200.0, 200.0}, std::pair{800.0, 650.0}})
    EXPECT_LE(colourDistance(at(selected, c.scale, x, y), at(plain, c.scale, x, y)), 2) << x << "," << y;

  // Full screen hides the frame while the selection stays.
  shell.fullscreen = true;
  s->objectselectionview.updatedisplay();
  const auto full = render(*s, c.scale);
  EXPECT_LE(
      colourDistance(at(full, c.scale, left - 6.5, top - 6.5), at(plain, c.scale, left - 6.5, top - 6.5)), 2);
  shell.fullscreen = false;
  s->objectselectionview.updatedisplay();
  EXPECT_GT(flashBrightness(at(render(*s, c.scale), c.scale, left - 6.5, top - 6.5)), 640);
  // No selection, no frame.
  s->setselectionobject(nullptr);
  s->objectselectionview.updatedisplay();
  EXPECT_LE(colourDistance(at(render(*s, c.scale), c.scale, left - 6.5, top - 6.5),
                           at(plain, c.scale, left - 6.5, top - 6.5)),
            2);
}

INSTANTIATE_TEST_SUITE_P(ScalesAndSkins, SelectionFrameRenderTest,
                         ::testing::Values(SelectionCase{1, 0}, SelectionCase{2, 0}, SelectionCase{1, 1},
                                           SelectionCase{2, 1}),
                         [](const auto& info) {
                           return "x" + std::to_string(static_cast<int>(info.param.scale)) + "_skin" +
                                  std::to_string(info.param.skin);
                         });

struct FlashCase {
  float sampleLength;  // seconds
  double flash;        // 0.7 x the length, within 0.25..2 s
};

class HitFlashRenderTest : public StageOverlayRenderTest, public ::testing::WithParamInterface<FlashCase> {};

// The flash shows the ball's highlight picture over it at 0.4 and fades it to
// nothing along the default ease-in-out curve over the flash's duration.
TEST_P(HitFlashRenderTest, FlashFadesBackToTheBall) {
  const FlashCase c = GetParam();
  tarvo::Animator& animator = tarvo::Animator::shared();
  auto s = makeStage();
  s->gridsethidden(true);
  auto b = ball(*s, 0, 0, 500, 400, 1.0f);
  s->physic_loop_updaterender();
  ASSERT_NE(MStage::shell().getcommonimg(b->highlightimgname), nullptr) << b->highlightimgname;
  const double x = 500, y = 425;  // inside the ball, away from the pin of its highlight picture
  const uint32_t before = at(render(*s, 1), 1, x, y);

  b->collanimation(c.sampleLength);
  const auto lit = render(*s, 1);
  const int full = colourDistance(at(lit, 1, x, y), before);
  EXPECT_GT(full, 15);
  if (c.sampleLength == 1.0f) {
    lit->writePNG(std::string(TARVO_BINARY_DIR) + "/stage_flash.png");  // for inspection
    render(*s, 2)->writePNG(std::string(TARVO_BINARY_DIR) + "/stage_flash_x2.png");
  }
  double elapsed = 0;
  for (double f : {0.25, 0.5, 0.75}) {
    animator.advance(f * c.flash - elapsed);
    elapsed = f * c.flash;
    const double left = 1 - tarvo::Animator::curveValue(tarvo::AnimationCurve::EaseInOut, f);
    EXPECT_NEAR(colourDistance(at(render(*s, 1), 1, x, y), before), full * left, 2.5) << f;
  }
  animator.advance(c.flash - elapsed + 0.01);
  EXPECT_LE(colourDistance(at(render(*s, 1), 1, x, y), before), 1);
}

INSTANTIATE_TEST_SUITE_P(SampleLengths, HitFlashRenderTest,
                         ::testing::Values(FlashCase{0.2f, 0.25}, FlashCase{1.0f, 0.7}, FlashCase{5.0f, 2.0}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace

// Without pictures every object shows its plain outline at its view size: a
// home-stage ball's view is 110 points across, a main-stage ball's 100.
TEST_F(StageTest, HomeStageBallsAreDrawnLarger) {
  for (int mode : {1, 0}) {
    auto s = makeStage(mode);
    s->currentskin = 1;  // black behind the balls on the main stage too
    s->gridsethidden(true);
    ball(*s, 0, 0, 500, 400, 1.0f);
    s->physic_loop_updaterender();
    const auto img = StageRenderer::renderImage(*s);
    int lit = 0;
    for (int x = 400; x < 600; ++x) lit += flashBrightness(img->pixel(x, 400)) > 300;
    EXPECT_NEAR(lit, mode == 1 ? 110 : 100, 2) << mode;
  }
}

}  // namespace stagetest
