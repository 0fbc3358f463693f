// Kept pixels of still opacity groups. A group is drawn offscreen and then
// painted with its opacity, and what it draws offscreen does not depend on
// what lies under it. So when a group's steps stay the same from frame to
// frame and only something beneath it changes (a picture moving under a
// translucent row of tiles), a partial frame can paint the group's kept
// offscreen pixels instead of drawing its layers again, straight onto the
// frame with the arithmetic Cairo paints the offscreen surface with: the
// same pixels, without an offscreen surface to clear, fill and paint.
//
// The pixels are kept in square blocks of the frame's device pixels, made as
// damage reaches them, for as long as the group's steps stay equal to those
// they were kept for (compared as the underlay cache compares them), and up
// to a memory bound. A group is kept only once its steps were the same for
// two frames running, so that one that changes every frame (a scrolled row)
// does not pay for blocks it never uses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/UnderlayCache.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tarvo {

class GroupPixelCache {
 public:
  static constexpr int kBlock = 64;                 // device pixels a side
  static constexpr size_t kMaxBytes = size_t(4) << 20;  // all the groups' blocks together

  // Where a group's steps lie in the described frames (UnderlayCache's):
  // the frame and its index there, and whether they are known to be the
  // steps of the frame before at that index (then they are not compared
  // with those its pixels were kept for, when it was visited there).
  struct Place {
    std::uint64_t frame = 0, previousFrame = 0;
    size_t at = 0;
    bool unchanged = false;
  };

  // One group's kept pixels.
  class Group {
   public:
    // Its steps were those of the frame before, so blocks are worth making.
    bool settled() const { return settled_; }
    // Holds the pixels of every block that `r` (device pixels) meets.
    bool holds(const Rect& r) const;
    // The blocks (each within `island`) that the rectangles meet, without
    // those already held.
    std::vector<Rect> missingBlocks(const std::vector<Rect>& rects, const Rect& island) const;
    // Keeps `block` (one of missingBlocks()) from the group's offscreen
    // surface, which holds the group's exact pixels there.
    void keep(cairo_surface_t* surface, const Rect& block);
    // Paints the kept pixels within `r` (whole device pixels) onto `target`,
    // an ARGB32 or RGB24 image, with the group's opacity: the pixels Cairo
    // gives painting the group's offscreen surface there ("over", through a
    // solid mask of that opacity), without the offscreen surface.
    void paint(cairo_surface_t* target, const Rect& r, double opacity);

   private:
    friend class GroupPixelCache;
    using Key = std::pair<int, int>;  // block column and row
    struct Block {
      std::vector<std::uint32_t> pixels;  // kBlock x kBlock, premultiplied ARGB
      std::uint64_t used = 0;             // frame last painted or kept
    };
    std::vector<UnderlayCache::Step> steps_;
    std::map<Key, Block> blocks_;
    bool settled_ = false;
    std::uint64_t seen_ = 0;
    Place place_;  // where its steps were at the last visit
    std::uint64_t* frame_ = nullptr;
    size_t* bytes_ = nullptr;
  };

  GroupPixelCache() = default;
  GroupPixelCache(const GroupPixelCache&) = delete;
  GroupPixelCache& operator=(const GroupPixelCache&) = delete;

  // The group drawn at `key` (its layer) in this frame with the steps
  // [first, last); its kept pixels are dropped when the steps differ from
  // those they were kept for. Null for a group whose drawing changes every
  // frame.
  Group* visit(const void* key, const UnderlayCache::Step* first, const UnderlayCache::Step* last,
               const Place& place);
  Group* visit(const void* key, const UnderlayCache::Step* first, const UnderlayCache::Step* last);
  // Ends a frame drawn: drops the groups it did not draw, and the blocks
  // least recently used beyond the memory bound.
  void finishFrame();
  void clear();

  size_t memoryBytes() const { return bytes_; }
  // Pieces of groups painted from kept pixels so far.
  std::uint64_t paintCount() const { return paints_; }
  void countPaint() { ++paints_; }

 private:
  std::map<const void*, Group> groups_;
  std::uint64_t frame_ = 1;
  size_t bytes_ = 0;
  std::uint64_t paints_ = 0;
};

}  // namespace tarvo
