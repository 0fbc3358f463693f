// The kept pixels of still opacity groups: a group's blocks last while its
// steps stay the same and go when they change, blocks are made only once the
// group stood still for two frames running, drawing that changes every frame
// is never kept, and the blocks stay within the memory bound, the least
// recently used going first. (DamageTest draws windows with them.)
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/ui/GroupPixelCache.h"
#include "platform/ui/MaskedOver.h"
#include "platform/ui/VectorUnits.h"

using namespace tarvo;

namespace {

constexpr int kBlock = GroupPixelCache::kBlock;

// A group's offscreen surface over the device pixels [x, x + w) x [y, y + h),
// each pixel's value telling where it is.
cairo_surface_t* groupSurface(int x, int y, int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_set_device_offset(s, -x, -y);
  auto* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      reinterpret_cast<std::uint32_t*>(data + row * stride)[col] =
          0xFF000000u | std::uint32_t((y + row) << 12 | (x + col));
  cairo_surface_mark_dirty(s);
  return s;
}

std::uint32_t at(cairo_surface_t* s, int x, int y) {
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(s, &ox, &oy);
  cairo_surface_flush(s);
  return reinterpret_cast<const std::uint32_t*>(
      cairo_image_surface_get_data(s) + (y + int(oy)) * cairo_image_surface_get_stride(s))[x + int(ox)];
}

std::vector<UnderlayCache::Step> groupSteps(double opacity) {
  std::vector<UnderlayCache::Step> steps(3);
  steps[0].opacity = opacity;
  steps[0].bounds = {0, 0, 100, 50};
  steps[1].bounds = {5, 5, 20, 20};
  steps[2] = steps[0];
  steps[2].close = true;
  return steps;
}

}  // namespace

TEST(GroupPixelCache, BlocksLastWhileTheGroupsStepsStayTheSame) {
  GroupPixelCache cache;
  const int key = 0;
  auto steps = groupSteps(0.95);
  auto* group = cache.visit(&key, steps.data(), steps.data() + steps.size());
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->settled()) << "seen for the first time";
  cache.finishFrame();
  group = cache.visit(&key, steps.data(), steps.data() + steps.size());
  EXPECT_TRUE(group->settled());

  const Rect island{10, 20, 150, 100};
  const Rect dirty{70, 70, 10, 10};  // within block (1, 1)
  EXPECT_FALSE(group->holds(dirty));
  const auto blocks = group->missingBlocks({dirty}, island);
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0], (Rect{64, 64, 64, 56})) << "cut by the island";
  cairo_surface_t* drawn = groupSurface(56, 56, 80, 80);
  group->keep(drawn, blocks[0]);
  EXPECT_TRUE(group->holds(dirty));
  EXPECT_FALSE(group->holds({60, 60, 10, 10})) << "reaches blocks not kept";
  EXPECT_EQ(cache.memoryBytes(), size_t(kBlock) * kBlock * 4);
  cache.finishFrame();

  // The next frame paints from the kept block: the pixels drawn before,
  // painted opaque.
  group = cache.visit(&key, steps.data(), steps.data() + steps.size());
  ASSERT_TRUE(group->holds(dirty));
  cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_surface_set_device_offset(painted, -65, -65);
  group->paint(painted, dirty, 1.0);
  for (int y = 70; y < 80; ++y)
    for (int x = 70; x < 80; ++x) ASSERT_EQ(at(painted, x, y), at(drawn, x, y)) << x << "," << y;
  EXPECT_EQ(at(painted, 66, 66), 0u) << "outside the rectangle painted";
  cache.finishFrame();

  // A changed step (the group's opacity) drops the blocks, and the group
  // settles again only a frame later.
  steps = groupSteps(0.8);
  group = cache.visit(&key, steps.data(), steps.data() + steps.size());
  EXPECT_FALSE(group->holds(dirty));
  EXPECT_FALSE(group->settled());
  EXPECT_EQ(cache.memoryBytes(), 0u);
  cache.finishFrame();
  EXPECT_TRUE(cache.visit(&key, steps.data(), steps.data() + steps.size())->settled());
  cache.finishFrame();

  // A frame that does not draw the group lets it go.
  cache.finishFrame();
  EXPECT_FALSE(cache.visit(&key, steps.data(), steps.data() + steps.size())->settled());

  // Drawing that changes every frame is never kept.
  steps[1].changesEveryFrame = true;
  EXPECT_EQ(cache.visit(&key, steps.data(), steps.data() + steps.size()), nullptr);
  cairo_surface_destroy(painted);
  cairo_surface_destroy(drawn);
}

TEST(GroupPixelCache, BlocksBeyondTheMemoryBoundGoLeastRecentlyUsedFirst) {
  GroupPixelCache cache;
  const int key = 0;
  const auto steps = groupSteps(0.95);
  const size_t perBlock = size_t(kBlock) * kBlock * 4, bound = GroupPixelCache::kMaxBytes / perBlock;
  const int columns = 32, rows = int(bound / columns) + 8;  // more blocks than the bound holds
  const Rect island{0, 0, double(columns * kBlock), double(rows * kBlock)};
  cairo_surface_t* drawn = groupSurface(0, 0, columns * kBlock, rows * kBlock);
  // One row of blocks a frame, top to bottom.
  for (int r = 0; r < rows; ++r) {
    auto* group = cache.visit(&key, steps.data(), steps.data() + steps.size());
    for (const Rect& b :
         group->missingBlocks({{0, double(r * kBlock), island.size.width, double(kBlock)}}, island))
      group->keep(drawn, b);
    cache.finishFrame();
    EXPECT_LE(cache.memoryBytes(), GroupPixelCache::kMaxBytes) << "row " << r;
  }
  auto* group = cache.visit(&key, steps.data(), steps.data() + steps.size());
  EXPECT_TRUE(group->holds({0, double((rows - 1) * kBlock), island.size.width, double(kBlock)}))
      << "the last row kept stays";
  EXPECT_FALSE(group->holds({0, 0, island.size.width, double(kBlock)})) << "the first row went";
  cairo_surface_destroy(drawn);
}

// Painting kept pixels with an opacity gives, bit for bit, what Cairo gives
// painting the group's offscreen surface with it, on both kinds of frame:
// translucent and opaque pixels over translucent and opaque ones.
TEST(GroupPixelCache, PaintingWithAnOpacityGivesCairosPixels) {
  constexpr int kSize = 2 * kBlock;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto premultiplied = [&](bool opaque) {
    const std::uint32_t v = next(), a = opaque ? 255 : (v >> 24) % 4 == 0 ? 0 : (v >> 24);
    auto channel = [a](std::uint32_t c) { return (c & 0xFF) * a / 255; };
    return a << 24 | channel(v >> 16) << 16 | channel(v >> 8) << 8 | channel(v);
  };
  auto fill = [&](cairo_surface_t* s, bool opaque) {
    auto* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        reinterpret_cast<std::uint32_t*>(data + y * cairo_image_surface_get_stride(s))[x] =
            premultiplied(opaque);
    cairo_surface_mark_dirty(s);
  };
  const auto steps = groupSteps(0.5);
  const Rect all{0, 0, double(kSize), double(kSize)};
  for (const cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24})
    for (const double opacity : {0.004, 0.1, 0.25, 0.4, 0.5, 0.95, 0.999}) {
      GroupPixelCache cache;
      const int key = 0;
      cache.visit(&key, steps.data(), steps.data() + steps.size());
      cache.finishFrame();
      auto* group = cache.visit(&key, steps.data(), steps.data() + steps.size());
      cairo_surface_t* drawn = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSize, kSize);
      fill(drawn, false);
      for (const Rect& b : group->missingBlocks({all}, all)) group->keep(drawn, b);

      cairo_surface_t* ours = cairo_image_surface_create(format, kSize, kSize);
      cairo_surface_t* cairos = cairo_image_surface_create(format, kSize, kSize);
      fill(ours, format == CAIRO_FORMAT_RGB24);
      cairo_surface_flush(ours);
      std::memcpy(cairo_image_surface_get_data(cairos), cairo_image_surface_get_data(ours),
                  size_t(cairo_image_surface_get_stride(ours)) * kSize);
      cairo_surface_mark_dirty(cairos);
      const Rect painted{3, 5, 120, 100};  // across four blocks, not on their edges
      group->paint(ours, painted, opacity);
      cairo_t* cr = cairo_create(cairos);
      cairo_rectangle(cr, painted.origin.x, painted.origin.y, painted.size.width, painted.size.height);
      cairo_clip(cr);
      cairo_set_source_surface(cr, drawn, 0, 0);
      cairo_paint_with_alpha(cr, opacity);
      cairo_destroy(cr);
      cairo_surface_flush(cairos);
      int differing = 0;
      for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) differing += at(ours, x, y) != at(cairos, x, y);
      EXPECT_EQ(differing, 0) << "format " << format << ", opacity " << opacity;
      cairo_surface_destroy(cairos);
      cairo_surface_destroy(ours);
      cairo_surface_destroy(drawn);
    }
}

// The masked "over" gives the same pixels with each vector width the
// processor runs, also on runs whose length is no multiple of a step, with
// clear stretches in the source, and painted in place (under or source the
// destination itself).
TEST(MaskedOver, EveryWidthGivesTheSamePixels) {
  if (!VectorUnits::has(VectorUnits::Width::Avx2)) GTEST_SKIP() << "the processor has no AVX2";
  std::uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  auto premultiplied = [&] {
    const std::uint32_t v = next(), kind = (v >> 24) % 4;
    const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : (v >> 16) & 0xFF;
    auto channel = [a](std::uint32_t c) { return (c & 0xFF) * a / 255; };
    return a << 24 | channel(v >> 8) << 16 | channel(v >> 4) << 8 | channel(v);
  };
  enum class InPlace { No, Under, Source };
  for (const InPlace inPlace : {InPlace::No, InPlace::Under, InPlace::Source})
    for (int n = 0; n <= 37; ++n)
      for (const std::uint8_t mask : {0, 1, 102, 243, 255}) {
        std::vector<std::uint32_t> src(size_t(n) + 1), under(size_t(n) + 1), dst(size_t(n) + 1);
        for (int i = 0; i < n; ++i) src[i] = i % 11 < 5 ? 0 : premultiplied(), under[i] = premultiplied();
        dst[size_t(n)] = 0x12345678;  // past the run: left as it is
        std::vector<std::uint32_t> results[2];
        for (const VectorUnits::Width width : {VectorUnits::Width::Sse2, VectorUnits::Width::Avx2}) {
          std::vector<std::uint32_t> d = dst;
          if (inPlace == InPlace::Under) std::copy(under.begin(), under.begin() + n, d.begin());
          if (inPlace == InPlace::Source) std::copy(src.begin(), src.begin() + n, d.begin());
          const VectorUnits::Limit limit(width);
          MaskedOver::composite(d.data(), inPlace == InPlace::Source ? d.data() : src.data(),
                                inPlace == InPlace::Under ? d.data() : under.data(), n, mask);
          results[width == VectorUnits::Width::Avx2] = d;
        }
        EXPECT_EQ(results[0], results[1])
            << "n " << n << ", mask " << int(mask) << ", in place " << int(inPlace);
        EXPECT_EQ(results[1][size_t(n)], 0x12345678u);
      }
}
