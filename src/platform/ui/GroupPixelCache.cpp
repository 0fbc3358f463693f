// Group pixel cache: the step comparison that keeps or drops a group's
// blocks, the block copies, their painting with pixman's rounding, and the
// memory bound.
#include "platform/ui/GroupPixelCache.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/MaskedOver.h"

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

// The whole device pixels of `r` within block (bx, by) and an image surface
// (the frame, or a group's surface with the device offset Cairo gives it),
// and where they lie in the surface.
struct Rows {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  unsigned char* data = nullptr;
  int stride = 0, ox = 0, oy = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0 || !data; }
  std::uint32_t* row(int y) const {
    return reinterpret_cast<std::uint32_t*>(data + size_t(y + oy) * size_t(stride)) + (x0 + ox);
  }
  // The block's pixels from device pixel (x, y) on.
  static std::uint32_t* inBlock(std::vector<std::uint32_t>& block, int bx, int by, int x, int y) {
    return block.data() + size_t(y - by * kBlock) * kBlock + size_t(x - bx * kBlock);
  }
};

Rows rowsOf(cairo_surface_t* surface, const Rect& r, int bx, int by) {
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(surface, &ox, &oy);
  Rows out;
  out.ox = int(ox), out.oy = int(oy);
  const int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
  out.stride = cairo_image_surface_get_stride(surface);
  out.data = cairo_image_surface_get_data(surface);
  out.x0 = std::max({int(r.minX()), bx * kBlock, -out.ox}),
  out.x1 = std::min({int(r.maxX()), (bx + 1) * kBlock, w - out.ox});
  out.y0 = std::max({int(r.minY()), by * kBlock, -out.oy}),
  out.y1 = std::min({int(r.maxY()), (by + 1) * kBlock, h - out.oy});
  return out;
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

std::vector<Rect> GroupPixelCache::Group::missingBlocks(const std::vector<Rect>& rects,
                                                        const Rect& island) const {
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
  const Rows rows = rowsOf(surface, block, bx, by);
  for (int y = rows.y0; y < rows.y1 && !rows.empty(); ++y)
    std::memcpy(Rows::inBlock(it->second.pixels, bx, by, rows.x0, y), rows.row(y),
                size_t(rows.x1 - rows.x0) * 4);
  it->second.used = *frame_;
}

void GroupPixelCache::Group::paint(cairo_surface_t* target, const Rect& r, double opacity) {
  cairo_surface_flush(target);
  const std::uint8_t mask = MaskedOver::maskOf(opacity);
  int bx0, by0, bx1, by1;
  blockRange(r, bx0, by0, bx1, by1);
  for (int by = by0; by <= by1; ++by)
    for (int bx = bx0; bx <= bx1; ++bx) {
      const auto it = blocks_.find({bx, by});
      if (it == blocks_.end()) continue;
      it->second.used = *frame_;
      const Rows rows = rowsOf(target, r, bx, by);
      for (int y = rows.y0; y < rows.y1 && !rows.empty(); ++y)
        MaskedOver::composite(rows.row(y), Rows::inBlock(it->second.pixels, bx, by, rows.x0, y), rows.row(y),
                              rows.x1 - rows.x0, mask);
    }
  cairo_surface_mark_dirty(target);
}

// Keyed by the group's layer. A layer made later at the address of one gone
// draws the same pixels only with the same steps, and then its kept pixels
// are still right.
GroupPixelCache::Group* GroupPixelCache::visit(const void* key, const UnderlayCache::Step* first,
                                               const UnderlayCache::Step* last, const Place& place) {
  const size_t count = size_t(last - first);
  const auto it = groups_.find(key);
  // The steps it was visited with in the frame before, at the same place,
  // which were no custom drawing changing every frame.
  const bool known = it != groups_.end() && place.unchanged && place.previousFrame != 0 &&
                     it->second.place_.frame == place.previousFrame && it->second.place_.at == place.at &&
                     it->second.steps_.size() == count;
  if (!known && std::any_of(first, last, [](const UnderlayCache::Step& s) { return s.changesEveryFrame; })) {
    if (it != groups_.end()) {
      bytes_ -= it->second.blocks_.size() * kBlockBytes;
      groups_.erase(it);
    }
    return nullptr;
  }
  Group& g = it != groups_.end() ? it->second : groups_[key];
  g.frame_ = &frame_, g.bytes_ = &bytes_;
  const bool same = known || (g.steps_.size() == count && std::equal(first, last, g.steps_.begin()));
  g.place_ = place;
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

GroupPixelCache::Group* GroupPixelCache::visit(const void* key, const UnderlayCache::Step* first,
                                               const UnderlayCache::Step* last) {
  return visit(key, first, last, Place{});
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
