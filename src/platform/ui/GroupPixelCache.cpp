// Group pixel cache: the step comparison that keeps or drops a group's
// blocks, the block copies, and the memory bound.
#include "platform/ui/GroupPixelCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvo {
namespace {

constexpr int kBlock = GroupPixelCache::kBlock;
constexpr size_t kBlockBytes = size_t(kBlock) * kBlock * 4;

int blockOf(double v) {
  return int(std::floor(v / kBlock));
}

// The block columns and rows a device rectangle meets.
void blockRange(const Rect& r, int& bx0, int& by0, int& bx1, int& by1) {
  bx0 = blockOf(r.minX()), by0 = blockOf(r.minY());
  bx1 = blockOf(std::ceil(r.maxX()) - 1), by1 = blockOf(std::ceil(r.maxY()) - 1);
}

// Copies the rows of `r` (whole device pixels) between a block and an image
// surface that has the device offset Cairo gives a group's surface.
template <bool kToBlock>
void copyRows(std::vector<std::uint32_t>& block, int bx, int by, cairo_surface_t* surface, const Rect& r) {
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(surface, &ox, &oy);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // In the surface's pixels, within the block and the surface.
  const int x0 = std::max({int(r.minX()), bx * kBlock, int(-ox)}), x1 = std::min({int(r.maxX()), (bx + 1) * kBlock, int(w - ox)});
  const int y0 = std::max({int(r.minY()), by * kBlock, int(-oy)}), y1 = std::min({int(r.maxY()), (by + 1) * kBlock, int(h - oy)});
  if (x1 <= x0 || y1 <= y0 || !data) return;
  for (int y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + size_t(y + int(oy)) * size_t(stride)) + (x0 + int(ox));
    std::uint32_t* kept = block.data() + size_t(y - by * kBlock) * kBlock + size_t(x0 - bx * kBlock);
    if (kToBlock)
      std::memcpy(kept, row, size_t(x1 - x0) * 4);
    else
      std::memcpy(row, kept, size_t(x1 - x0) * 4);
  }
}

}  // namespace

bool GroupPixelCache::Group::holds(const Rect& r) const {
  int bx0, by0, bx1, by1;
  blockRange(r, bx0, by0, bx1, by1);
  for (int by = by0; by <= by1; ++by)
    for (int bx = bx0; bx <= bx1; ++bx)
      if (!blocks_.count({bx, by})) return false;
  return true;
}

std::vector<Rect> GroupPixelCache::Group::missingBlocks(const std::vector<Rect>& rects, const Rect& island) const {
  std::vector<Key> keys;
  for (const Rect& r : rects) {
    int bx0, by0, bx1, by1;
    blockRange(r, bx0, by0, bx1, by1);
    for (int by = by0; by <= by1; ++by)
      for (int bx = bx0; bx <= bx1; ++bx)
        if (!blocks_.count({bx, by})) keys.push_back({bx, by});
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  std::vector<Rect> out;
  for (const Key& k : keys) {
    const Rect b = Rect{double(k.first * kBlock), double(k.second * kBlock), double(kBlock), double(kBlock)}
                       .intersection(island);
    if (!b.isEmpty()) out.push_back(b);
  }
  return out;
}

void GroupPixelCache::Group::keep(cairo_surface_t* surface, const Rect& block) {
  cairo_surface_flush(surface);
  const int bx = blockOf(block.minX()), by = blockOf(block.minY());
  auto [it, added] = blocks_.try_emplace({bx, by});
  if (added) {
    // Pixels of the block outside the group's island are never painted.
    it->second.pixels.assign(size_t(kBlock) * kBlock, 0);
    *bytes_ += kBlockBytes;
  }
  copyRows<true>(it->second.pixels, bx, by, surface, block);
  it->second.used = *frame_;
}

void GroupPixelCache::Group::paint(cairo_surface_t* surface, const Rect& r) {
  cairo_surface_flush(surface);
  int bx0, by0, bx1, by1;
  blockRange(r, bx0, by0, bx1, by1);
  for (int by = by0; by <= by1; ++by)
    for (int bx = bx0; bx <= bx1; ++bx) {
      const auto it = blocks_.find({bx, by});
      if (it == blocks_.end()) continue;
      copyRows<false>(it->second.pixels, bx, by, surface, r);
      it->second.used = *frame_;
    }
  cairo_surface_mark_dirty(surface);
}

// Keyed by the group's layer. A layer made later at the address of one gone
// draws the same pixels only with the same steps, and then its kept pixels
// are still right.
GroupPixelCache::Group* GroupPixelCache::visit(const void* key, const UnderlayCache::Step* first,
                                               const UnderlayCache::Step* last) {
  if (std::any_of(first, last, [](const UnderlayCache::Step& s) { return s.changesEveryFrame; })) {
    if (const auto it = groups_.find(key); it != groups_.end()) {
      bytes_ -= it->second.blocks_.size() * kBlockBytes;
      groups_.erase(it);
    }
    return nullptr;
  }
  Group& g = groups_[key];
  g.frame_ = &frame_, g.bytes_ = &bytes_;
  const bool same = g.steps_.size() == size_t(last - first) && std::equal(first, last, g.steps_.begin());
  if (!same) {
    bytes_ -= g.blocks_.size() * kBlockBytes;
    g.blocks_.clear();
    g.steps_.assign(first, last);
  }
  // Settled once it was seen unchanged in the frame drawn just before.
  g.settled_ = same && g.seen_ + 1 == frame_;
  g.seen_ = frame_;
  return &g;
}

void GroupPixelCache::finishFrame() {
  for (auto it = groups_.begin(); it != groups_.end();) {
    if (it->second.seen_ != frame_) {
      bytes_ -= it->second.blocks_.size() * kBlockBytes;
      it = groups_.erase(it);
    } else {
      ++it;
    }
  }
  while (bytes_ > kMaxBytes) {  // the least recently used block goes
    Group* oldestGroup = nullptr;
    std::map<Group::Key, Group::Block>::iterator oldest;
    for (auto& [key, g] : groups_)
      for (auto b = g.blocks_.begin(); b != g.blocks_.end(); ++b)
        if (!oldestGroup || b->second.used < oldest->second.used) oldestGroup = &g, oldest = b;
    if (!oldestGroup) break;
    oldestGroup->blocks_.erase(oldest);
    bytes_ -= kBlockBytes;
  }
  ++frame_;
}

void GroupPixelCache::clear() {
  groups_.clear();
  bytes_ = 0;
}

}  // namespace tarvo
