// The window's underlay cache: frames drawn from the kept copy of the
// unchanged lower layers must be exactly the frames drawn from scratch, after
// every kind of change to those layers, and the copy must actually be used.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/LayerChangeScene.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Window.h"

using namespace tarvo;
using namespace tarvo::testscene;

namespace {

struct UnderlayFixture : ::testing::TestWithParam<double> {
  void SetUp() override { Animator::shared().resetForTests(); }
};

}  // namespace

TEST_P(UnderlayFixture, FramesMatchFramesDrawnFromScratchAfterEveryChange) {
  for (const Change& change : kChanges) {
    Scene scene(GetParam());
    for (int i = 0; i < 4; ++i) {
      scene.step();
      ASSERT_EQ(pixels(scene.window->render()), scene.reference()) << change.name << " frame " << i;
    }
    ASSERT_GT(scene.window->underlayCache().reuseCount(), 0u) << change.name;
    change.apply(scene);
    for (int i = 0; i < 4; ++i) {
      scene.step();
      EXPECT_EQ(pixels(scene.window->render()), scene.reference()) << change.name << " after, frame " << i;
    }
  }
}

// A frame carries over the steps of the layers that did not change from the
// frame before: they must be the steps that describing those layers anew
// gives, after every kind of change above, beside or beneath them. (Describing
// them for another cache takes them from the window's: the frame after such a
// look describes them all anew, and the one after that carries them again.)
TEST_P(UnderlayFixture, CarriedStepsAreThoseDescribedAnew) {
  const auto describedAnew = [](const Window& window) {
    const double s = window.scale();
    auto img = Image::blank(int(std::lround(window.size().width * s)),
                            int(std::lround(window.size().height * s)), s);
    cairo_t* cr = cairo_create(img->surface());
    cairo_scale(cr, s, s);
    UnderlayCache fresh;
    LayerRenderer::describe(cr, window.rootView().layer(), fresh);
    cairo_destroy(cr);
    return fresh.steps();
  };
  const auto sameSteps = [](const std::vector<UnderlayCache::Step>& a,
                            const std::vector<UnderlayCache::Step>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
             return x == y && x.reach == y.reach && x.span == y.span;
           });
  };
  for (const Change& change : kChanges) {
    Scene scene(GetParam());
    for (int i = 0; i < 3; ++i) {
      scene.step();
      scene.window->renderChanges();
    }
    change.apply(scene);
    for (int i = 0; i < 3; ++i) {
      scene.window->renderChanges();
      if (i != 1) {
        EXPECT_TRUE(sameSteps(scene.window->underlayCache().steps(), describedAnew(*scene.window)))
            << change.name << " frame " << i;
      }
      scene.step();
    }
  }
}

TEST_P(UnderlayFixture, CustomDrawingIsDrawnEveryFrameAndWhatLiesUnderItIsKept) {
  Scene scene(GetParam());
  int calls = 0;
  scene.framed->setDrawHandler([&calls](cairo_t* cr, const Rect& r) {
    ++calls;
    cairo_set_source_rgb(cr, (calls % 5) / 5.0, 0, 0);  // different every frame
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_fill(cr);
  });
  for (int i = 0; i < 6; ++i) {
    scene.step();
    auto frame = pixels(scene.window->render());
    --calls;  // the reference draws it once more
    EXPECT_EQ(frame, scene.reference()) << "frame " << i;
  }
  EXPECT_GT(scene.window->underlayCache().reuseCount(), 0u);
  // Kept: the root's own drawing, the grid with its ten lines, the picture and
  // the shape (each layer one step before and one after its sublayers), up
  // to the custom-drawn layer.
  EXPECT_EQ(scene.window->underlayCache().keptSteps(), 1u + 2 + 20 + 2 + 2);
}

TEST_P(UnderlayFixture, AStillFrameIsTheKeptPicture) {
  Scene scene(GetParam());
  std::vector<uint8_t> first;
  for (int i = 0; i < 5; ++i) {
    auto frame = pixels(scene.window->render());
    if (i == 0) first = frame;
    EXPECT_EQ(frame, first);
  }
  EXPECT_GE(scene.window->underlayCache().reuseCount(), 2u);
  EXPECT_EQ(
      scene.window->underlayCache().memoryBytes(),
      size_t(cairo_image_surface_get_stride(scene.window->render()->surface())) * size_t(120 * GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Scales, UnderlayFixture, ::testing::Values(1.0, 2.0));
