// The kept pixels of still opacity groups: a group's blocks last while its
// steps stay the same and go when they change, blocks are made only once the
// group stood still for two frames running, drawing that changes every frame
// is never kept, and the blocks stay within the memory bound, the least
// recently used going first. (DamageTest draws windows with them.)
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ui/GroupPixelCache.h"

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
      reinterpret_cast<std::uint32_t*>(data + row * stride)[col] = 0xFF000000u | std::uint32_t((y + row) << 12 | (x + col));
  cairo_surface_mark_dirty(s);
  return s;
}

std::uint32_t at(cairo_surface_t* s, int x, int y) {
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(s, &ox, &oy);
  cairo_surface_flush(s);
  return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                (y + int(oy)) * cairo_image_surface_get_stride(s))[x + int(ox)];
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

  // The next frame paints from the kept block: the pixels drawn before.
  group = cache.visit(&key, steps.data(), steps.data() + steps.size());
  ASSERT_TRUE(group->holds(dirty));
  cairo_surface_t* painted = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_surface_set_device_offset(painted, -65, -65);
  group->paint(painted, dirty);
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
    for (const Rect& b : group->missingBlocks({{0, double(r * kBlock), island.size.width, double(kBlock)}}, island))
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
