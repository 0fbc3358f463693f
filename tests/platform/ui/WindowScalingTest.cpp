// The frame on the screen (SDL's dummy video driver): drawn at screen scale 2
// where the letterboxed picture is at least twice the design size, shown 1:1
// there, and scaled smoothly into a smaller window.
#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

struct WindowScalingTest : ::testing::Test {
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Animator::shared().resetForTests();
  }
};

std::unique_ptr<Window> openWindow(Size windowSize, const std::string& title) {
  return std::make_unique<Window>(Window::Options{{1024, 768}, 0, false, title, windowSize});
}

// The renderer of the SDL window with this title.
SDL_Renderer* rendererOf(const std::string& title) {
  for (Uint32 id = 1; id < 256; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && title == SDL_GetWindowTitle(w))
      return SDL_GetRenderer(w);
  return nullptr;
}

// What the window shows, as 0xAARRGGBB pixels.
std::vector<uint32_t> shown(SDL_Renderer* r, int& w, int& h) {
  SDL_GetRendererOutputSize(r, &w, &h);
  std::vector<uint32_t> px(size_t(w) * size_t(h));
  if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) px.clear();
  return px;
}

// Columns one device pixel wide, black and white in turn, over the whole frame.
void drawStripes(Window& window) {
  auto stripes = Layer::create();
  stripes->setFrame({0, 0, 1024, 768});
  stripes->setDrawHandler([](cairo_t* cr, const Rect& r) {
    double px = 1, unused = 0;
    cairo_device_to_user_distance(cr, &px, &unused);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (double x = 0; x < r.size.width; x += 2 * px) cairo_rectangle(cr, x, 0, px, r.size.height);
    cairo_fill(cr);
  });
  window.rootView().setBackgroundColor(Color::rgb(0));
  window.rootView().layer().addSublayer(stripes);
}

}  // namespace

TEST_F(WindowScalingTest, WindowsAtLeastTwiceTheDesignSizeDrawAtScaleTwo) {
  struct Case {
    Size window;
    double scale;
  } cases[] = {
      {{800, 600}, 1},   {{1024, 768}, 1},  {{2047, 1536}, 1},  // the picture 2047 wide
      {{2048, 1536}, 2}, {{2560, 1440}, 1},                     // 1920 x 1440 between bars
      {{2800, 1600}, 2},                                        // 2133 x 1600 between bars
  };
  int n = 0;
  for (const auto& c : cases) {
    auto window = openWindow(c.window, "scale " + std::to_string(n++));
    ASSERT_FALSE(window->isHeadless());
    EXPECT_EQ(window->scale(), c.scale) << c.window.width << "x" << c.window.height;
  }
}

TEST_F(WindowScalingTest, ASmallerWindowShowsTheFrameSmoothed) {
  auto window = openWindow({800, 600}, "smoothed");
  drawStripes(*window);
  window->present();
  int w = 0, h = 0;
  auto px = shown(rendererOf("smoothed"), w, h);
  ASSERT_EQ(px.size(), size_t(800 * 600));
  // Nearest-pixel scaling would show only black and white.
  std::set<uint32_t> greys;
  for (int x = 0; x < 800; ++x) greys.insert(px[size_t(300) * 800 + size_t(x)] & 0xFF);
  EXPECT_GT(greys.size(), 8u);
}

TEST_F(WindowScalingTest, AWindowTwiceTheDesignSizeShowsTheFrameOneToOne) {
  auto window = openWindow({2048, 1536}, "sharp");
  ASSERT_EQ(window->scale(), 2);
  drawStripes(*window);
  window->present();
  int w = 0, h = 0;
  auto px = shown(rendererOf("sharp"), w, h);
  ASSERT_EQ(px.size(), size_t(2048 * 1536));
  auto frame = window->render();
  cairo_surface_t* s = frame->surface();
  cairo_surface_flush(s);
  ASSERT_EQ(cairo_image_surface_get_width(s), 2048);
  const int stride = cairo_image_surface_get_stride(s);
  const uint8_t* data = cairo_image_surface_get_data(s);
  int differing = 0;
  for (int y = 0; y < 1536; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < 2048; ++x)
      if ((row[x] & 0xFFFFFF) != (px[size_t(y) * 2048 + size_t(x)] & 0xFFFFFF)) ++differing;
  }
  EXPECT_EQ(differing, 0);
}
