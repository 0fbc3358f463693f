// The frame on the screen (SDL's dummy video driver, whose window surface is
// plain memory): drawn at the scale that fills the window's pixels, any
// factor, shown 1:1 between black bars exactly as a headless window at that
// scale draws it, and only where it changed.
#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayerChangeScene.h"
#include "platform/ui/Screen.h"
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

// What the window's surface holds (the screen), as 0xRRGGBB pixels.
struct Screenful {
  int w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int x, int y) const { return px[size_t(y) * size_t(w) + size_t(x)]; }
};

SDL_Window* sdlWindowOf(const std::string& title) {
  for (Uint32 id = 1; id < 256; ++id)
    if (SDL_Window* w = SDL_GetWindowFromID(id); w && title == SDL_GetWindowTitle(w)) return w;
  return nullptr;
}

SDL_Surface* surfaceOf(const std::string& title) {
  SDL_Window* w = sdlWindowOf(title);
  return w ? SDL_GetWindowSurface(w) : nullptr;
}

Screenful screenOf(const std::string& title) {
  Screenful s;
  SDL_Surface* surface = surfaceOf(title);
  if (!surface) return s;
  s.w = surface->w;
  s.h = surface->h;
  s.px.resize(size_t(s.w) * size_t(s.h));
  if (SDL_ConvertPixels(s.w, s.h, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_RGB888, s.px.data(), s.w * 4) != 0)
    s.px.clear();
  for (auto& p : s.px) p &= 0xFFFFFF;
  return s;
}

uint32_t framePixel(const ImageRef& frame, int x, int y) {
  const auto* row =
      reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(frame->surface()) +
                                        size_t(y) * size_t(cairo_image_surface_get_stride(frame->surface())));
  return row[x] & 0xFFFFFF;
}

// A still scene with text, a rounded shape and thin lines, and a small ball
// that moves: what a page with one moving thing shows.
struct StillSceneWithBall {
  LayerRef ball;
  explicit StillSceneWithBall(Window& window) {
    window.rootView().setBackgroundColor(Color::rgb(0x203040));
    Layer& root = window.rootView().layer();
    for (int i = 0; i < 40; ++i) {
      auto l = Layer::create();
      l->setFrame({i * 25.0 + 0.5, 0, 1, 768});
      l->setBackgroundColor(Color(1, 1, 1, 0.2));
      root.addSublayer(l);
    }
    auto shape = Layer::create();
    shape->setFrame({300, 200, 220, 140});
    Path p;
    p.addRoundedRect({0, 0, 220, 140}, 24);
    shape->setPath(p);
    shape->setFillColor(Color::rgb(0x30C060));
    root.addSublayer(shape);
    auto label = std::make_shared<Label>(Rect{100, 500, 600, 60});
    label->setText("Sharp at every size 0123456789");
    label->setTextColor(Color::white());
    window.rootView().addSubview(label);
    ball = Layer::create();
    ball->setAnchorPoint({0, 0});
    ball->setBounds({0, 0, 20, 20});
    ball->setPosition({600, 100});
    ball->setContents(testscene::solid(20, 20, 1, 0.2, 0.1));
    root.addSublayer(ball);
  }
};

struct ScreenCase {
  Size window;
  double scale;  // the frame's device pixels per point
};
// At scale 1, at a fractional scale with bars at the sides, below 1, and above 2.
const ScreenCase kScreenCases[] = {
    {{1024, 768}, 1},
    {{1280, 900}, 900.0 / 768},
    {{800, 640}, 800.0 / 1024},
    {{2560, 1600}, 1600.0 / 768},
};

// The screen of the window titled `title` shows, between black bars, the
// frame a headless window draws of the same scene at `scale`.
void expectShowsTheHeadlessFrame(const std::string& title, Size windowSize, double scale) {
  const Screenful screen = screenOf(title);
  ASSERT_EQ(screen.w, int(windowSize.width));
  ASSERT_EQ(screen.h, int(windowSize.height));
  Window headless(Window::Options{{1024, 768}, scale, true, ""});
  StillSceneWithBall scene(headless);
  auto snapshot = headless.render();
  const int pw = snapshot->pixelWidth(), ph = snapshot->pixelHeight();
  ASSERT_EQ(pw, int(std::lround(1024 * scale)));
  ASSERT_EQ(ph, int(std::lround(768 * scale)));
  const int x0 = (screen.w - pw) / 2, y0 = (screen.h - ph) / 2;
  int differing = 0, litBars = 0;
  for (int y = 0; y < screen.h; ++y)
    for (int x = 0; x < screen.w; ++x) {
      const bool inFrame = x >= x0 && x < x0 + pw && y >= y0 && y < y0 + ph;
      if (!inFrame)
        litBars += screen.at(x, y) != 0;
      else
        differing += screen.at(x, y) != framePixel(snapshot, x - x0, y - y0);
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(litBars, 0);
}

}  // namespace

// The screen shows the frame pixel for pixel, drawn at the window's own scale,
// between black bars: the same pixels as a headless window at that scale.
TEST_F(WindowScalingTest, AWindowedFrameEqualsTheHeadlessSnapshotAtItsScale) {
  int n = 0;
  for (const auto& c : kScreenCases) {
    const std::string title = "snapshot " + std::to_string(n++);
    SCOPED_TRACE(title);
    auto window = openWindow(c.window, title);
    ASSERT_FALSE(window->isHeadless());
    StillSceneWithBall scene(*window);
    window->present();
    expectShowsTheHeadlessFrame(title, c.window, c.scale);
  }
}

// A resized window draws at its new scale and shows the whole frame again.
TEST_F(WindowScalingTest, AResizedWindowShowsTheFrameAtItsNewScale) {
  auto window = openWindow({1024, 768}, "resized");
  StillSceneWithBall scene(*window);
  window->present();
  window->resizeWindow({1280, 900});
  window->present();
  EXPECT_EQ(window->scale(), 900.0 / 768);
  expectShowsTheHeadlessFrame("resized", {1280, 900}, 900.0 / 768);
}

// A frame where only a ball moved puts only the rectangles it drew on the
// screen: every other pixel of the window's surface stays as it was.
TEST_F(WindowScalingTest, ADamageSizedFramePutsOnlyItsDamagedRectanglesOnTheScreen) {
  const uint32_t untouched = 0xFF00FF;
  int n = 0;
  for (const auto& c : {kScreenCases[0], kScreenCases[1]}) {
    const std::string title = "damage " + std::to_string(n++);
    SCOPED_TRACE(title);
    auto window = openWindow(c.window, title);
    StillSceneWithBall scene(*window);
    // A few frames with the ball moving: the label settles after its first
    // frame, and the still layers under the ball are kept as one picture.
    for (int i = 0; i < 4; ++i) {
      scene.ball->setPosition({600.0 + 10 * i, 100});
      window->present();
    }
    SDL_Surface* surface = surfaceOf(title);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xFF, 0x00, 0xFF));

    scene.ball->setPosition({660, 110});
    window->present();
    const auto drawn = window->lastFrameStats().drawn;
    auto frame = window->renderChanges();  // nothing changed since: the frame as shown
    const int pw = frame->pixelWidth(), ph = frame->pixelHeight();
    ASSERT_FALSE(drawn.empty());
    std::int64_t drawnArea = 0;
    for (const auto& r : drawn) drawnArea += r.area();
    EXPECT_LT(drawnArea * 50, std::int64_t(pw) * ph);  // damage-sized

    const Screenful screen = screenOf(title);
    ASSERT_EQ(screen.w, int(c.window.width));
    const int x0 = (screen.w - pw) / 2, y0 = (screen.h - ph) / 2;
    int wrongInside = 0, touchedOutside = 0;
    for (int y = 0; y < screen.h; ++y)
      for (int x = 0; x < screen.w; ++x) {
        bool inside = false;
        for (const auto& r : drawn)
          inside = inside || (x - x0 >= r.x && x - x0 < r.x + r.w && y - y0 >= r.y && y - y0 < r.y + r.h);
        if (inside)
          wrongInside += screen.at(x, y) != framePixel(frame, x - x0, y - y0);
        else
          touchedOutside += screen.at(x, y) != untouched;
      }
    EXPECT_EQ(wrongInside, 0);
    EXPECT_EQ(touchedOutside, 0);
  }
}

// Any factor draws the frame, so pictures pick their "@2x" form only from
// twice the design size on.
TEST_F(WindowScalingTest, EachWindowDrawsAtTheScaleThatFillsItsPixels) {
  struct Case {
    Size window;
    double scale, pictureScale;
  } cases[] = {
      {{800, 600}, 800.0 / 1024, 1}, {{1024, 768}, 1, 1},      {{2047, 1536}, 2047.0 / 1024, 1},
      {{2048, 1536}, 2, 2},          {{2560, 1440}, 1.875, 1}, {{2800, 1600}, 1600.0 / 768, 2},
  };
  int n = 0;
  for (const auto& c : cases) {
    auto window = openWindow(c.window, "scale " + std::to_string(n++));
    ASSERT_FALSE(window->isHeadless());
    EXPECT_DOUBLE_EQ(window->scale(), c.scale) << c.window.width << "x" << c.window.height;
    EXPECT_EQ(Screen::scale(), c.pictureScale) << c.window.width << "x" << c.window.height;
  }
}

// Columns one device pixel wide stay black and white on the screen at every
// size: no scaling pass blurs them.
TEST_F(WindowScalingTest, OneDevicePixelColumnsStaySharpAtEverySize) {
  int n = 0;
  for (const auto& c : kScreenCases) {
    const std::string title = "sharp " + std::to_string(n++);
    SCOPED_TRACE(title);
    auto window = openWindow(c.window, title);
    drawStripes(*window);
    window->present();
    const Screenful screen = screenOf(title);
    ASSERT_EQ(screen.w, int(c.window.width));
    std::set<uint32_t> colours(screen.px.begin(), screen.px.end());
    EXPECT_EQ(colours, (std::set<uint32_t>{0x000000, 0xFFFFFF}));
  }
}

// The frame is drawn on the window's surface itself, where the frame goes
// between the bars: the screen's pixels are the frame's, with no window-sized
// frame of its own beside them.
TEST_F(WindowScalingTest, TheFrameIsDrawnOnTheWindowsOwnSurface) {
  int n = 0;
  for (const auto& c : kScreenCases) {
    const std::string title = "in place " + std::to_string(n++);
    SCOPED_TRACE(title);
    auto window = openWindow(c.window, title);
    StillSceneWithBall scene(*window);
    for (int i = 0; i < 3; ++i) window->present();  // the label settles after its first frame
    SDL_Surface* surface = surfaceOf(title);
    ASSERT_NE(surface, nullptr);
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xFF, 0x00, 0xFF));
    auto frame = window->renderChanges();  // nothing changed since: the frame as it is
    EXPECT_TRUE(window->lastFrameStats().drawn.empty());
    ASSERT_NE(frame, nullptr);
    std::set<uint32_t> colours;
    for (int y = 0; y < frame->pixelHeight(); ++y)
      for (int x = 0; x < frame->pixelWidth(); ++x) colours.insert(framePixel(frame, x, y));
    EXPECT_EQ(colours, (std::set<uint32_t>{0xFF00FF}));
  }
}

// A window resized and back to its size before the next frame has a new
// surface of the same size, holding nothing: the frame is drawn and shown whole.
TEST_F(WindowScalingTest, AWindowResizedAndBackShowsTheWholeFrameOnItsNewSurface) {
  for (const auto& c : {kScreenCases[0], kScreenCases[3]}) {
    const std::string title = "resized and back " + std::to_string(int(c.window.width));
    SCOPED_TRACE(title);
    auto window = openWindow(c.window, title);
    StillSceneWithBall scene(*window);
    window->present();
    window->resizeWindow({1280, 900});
    ASSERT_EQ(surfaceOf(title)->w, 1280);  // a surface of the other size was made
    window->resizeWindow(c.window);
    window->present();
    expectShowsTheHeadlessFrame(title, c.window, c.scale);
  }
}
