// The physics debug view: shapes filled and outlined at their place with the
// origin at the lower-left corner, sensors outlined only, joints drawn, and a
// small stage scene written as a PNG.
#include <cairo.h>

#include <filesystem>
#include <memory>

#include "stage/StageFixture.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectWheel.h"
#include "stage/render/ChipmunkDrawView.h"

namespace stagetest {
namespace {

// Draws Chipmunk spaces to PNG files under the fixture's root and judges the result by reading
// single pixels back. Pixels loads such a file into a cairo surface it owns; ok() has to hold
// before a pixel is read, as at() checks neither the load nor the coordinates. The first test
// fixes where a circle and its lines land, the second the range of the colours, and the last that
// a whole stage leaves enough drawn.
struct Pixels {
  cairo_surface_t* s;
  explicit Pixels(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Pixels() { cairo_surface_destroy(s); }
  bool ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  uint32_t at(int x, int y) const {
    const unsigned char* d = cairo_image_surface_get_data(s);
    // The stride counts bytes, so the row offset is added before the cast to 32-bit pixels. The
    // mask drops the top byte, so white and black compare on colour alone.
    return reinterpret_cast<const uint32_t*>(d + y * cairo_image_surface_get_stride(s))[x] & 0xffffff;
  }
  bool white(int x, int y) const { return at(x, y) == 0xffffff; }
  bool black(int x, int y) const { return at(x, y) == 0; }
  // An antialiased 1-point line on a pixel edge shows as two grey pixels.
  bool dark(int x, int y) const {
    const uint32_t c = at(x, y);
    // All three channels must be under 160: a mid grey of 0x808080 passes, a pure red fails on its
    // 0xff.
    return (c & 0xff) < 0xa0 && ((c >> 8) & 0xff) < 0xa0 && ((c >> 16) & 0xff) < 0xa0;
  }
  int nonwhite() const {
    int n = 0;
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y)
      for (int x = 0; x < cairo_image_surface_get_width(s); ++x) n += !white(x, y);
    return n;
  }
};

class DebugViewTest : public StageTest {};

TEST_F(DebugViewTest, CircleIsFilledOutlinedAndHasItsRadiusLine) {
  cpSpace* space = cpSpaceNew();
  cpShape* circle = cpSpaceAddShape(space, cpCircleShapeNew(cpSpaceGetStaticBody(space), 10, cpv(50, 60)));
  const std::string path = (root / "circle.png").string();
  ASSERT_TRUE(ChipmunkDrawView::writePNG(space, 200, 100, path));
  Pixels p(path);
  ASSERT_TRUE(p.ok());
  // Space (50, 60) is pixel (50, 40): 50 right, 60 up from the lower-left corner.
  EXPECT_FALSE(p.white(45, 42)) << "filled";
  EXPECT_FALSE(p.black(45, 42));
  // The line runs along the edge between columns 49 and 50; row 35 is halfway up the radius of 10
  // from the centre row 40.
  EXPECT_TRUE(p.dark(50, 35) && p.dark(49, 35)) << "radius line towards the top";
  EXPECT_TRUE(p.white(50, 60)) << "nothing below the disc";
  EXPECT_TRUE(p.white(10, 10));
  cpShapeSetSensor(circle, true);
  ASSERT_TRUE(ChipmunkDrawView::writePNG(space, 200, 100, path));
  Pixels q(path);
  EXPECT_TRUE(q.white(45, 42)) << "a sensor is outlined only";
  // The disc's left edge is at 50 - 10 = 40, and one tinted pixel among its neighbours is enough.
  EXPECT_FALSE(q.white(40, 40) && q.white(39, 40) && q.white(41, 40)) << "its outline stays";
  // The space does not free its shapes, and this one hangs on the space's own static body, so the
  // space goes last.
  cpSpaceRemoveShape(space, circle);
  cpShapeFree(circle);
  cpSpaceFree(space);
}

TEST_F(DebugViewTest, ShapeColoursAreBrightenedHashBytes) {
  for (uint64_t v : {0ull, 1ull, 0x7f001234abcdull, ~0ull}) {
    const auto c = ChipmunkDrawView::shapecolor(v);
    EXPECT_EQ(c[3], 255);
    EXPECT_EQ(std::max({c[0], c[1], c[2]}), 190) << "the largest byte becomes 127 + 63";
    for (int i = 0; i < 3; ++i) EXPECT_GE(c[i], 63);
  }
  EXPECT_EQ(ChipmunkDrawView::shapecolor(42), ChipmunkDrawView::shapecolor(42));
}

TEST_F(DebugViewTest, DrawsASmallStageScene) {
  auto s = makeStage(2);
  s->objectsadd(MObjectLine::make(s.get(), cpv(100, 700), cpv(900, 650), 1));
  auto a = ball(*s, 0, 0, 300, 200, 0.6f);
  auto b = ball(*s, 1, 0, 450, 250, 0.6f);
  ball(*s, 2, 0, 600, 300, 0.6f);
  ball(*s, 3, 1, 750, 400, 0.6f);
  s->jointsadd(MJoint::make(s.get(), 0, a->body, b->body, cpvzero, cpvzero));
  auto c = MObjectCross::make(s.get(), 26, 0, cpv(250, 450), 0.8f);
  s->objectsadd(c);
  c->updateangvel(2);
  s->objectsadd(MObjectWheel::make(s.get(), 27, 0, cpv(850, 300), 0.8f));
  frames(*s, 20);
  const std::string path = (root / "scene.png").string();
  ASSERT_TRUE(ChipmunkDrawView::writePNG(s->space(), 1024, 768, path));
  Pixels p(path);
  ASSERT_TRUE(p.ok());
  // About 2.5% of the 786432 pixels, a floor rather than an exact count.
  EXPECT_GT(p.nonwhite(), 20000);
  // The variable holds a target path; a failed copy throws and so fails the test.
  if (const char* keep = std::getenv("TARVO_KEEP_PNG"))
    std::filesystem::copy_file(path, keep, std::filesystem::copy_options::overwrite_existing);

  ChipmunkDrawView view(tarvo::Rect(0, 0, 1024, 768));
  EXPECT_FALSE(view.isUserInteractionEnabled());
  view.render(s->space());
}

}  // namespace
}  // namespace stagetest
