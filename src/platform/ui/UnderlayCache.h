// A frame's unchanging underlay: a copy of the frame surface taken after the
// leading drawing steps that stayed the same from one frame to the next (a
// background and a grid under moving objects, say), so that later frames start
// from the copy instead of drawing those steps again.
//
// The renderer first describes every step of the frame (each layer opens with
// its own drawing and closes after its sublayers) by what decides its pixels:
// device matrix, presentation values, colours, contents, path, shadow and
// border. The longest run of leading steps equal to the previous frame's is the
// stable prefix; once it has been the same length for two frames running, the
// renderer copies the frame when it reaches its end. A frame whose first steps
// equal the copy's starts from the copy and skips drawing them. Steps with
// custom drawing (whose output nothing here can see) and steps inside an
// opacity group never enter the copy. Pictures are compared by identity: like
// the image blit, the cache takes a picture's pixels as unchanging once shown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tarvo {

class UnderlayCache {
 public:
  // What decides one step's pixels. Contents and path are held, so their
  // addresses cannot be reused by other pictures while the copy refers to them.
  struct Step {
    bool close = false;     // the step after a layer's sublayers (border, group end)
    bool cacheable = true;  // false for custom drawing
    bool boundary = true;   // no opacity group is open once this step is done
    double matrix[6] = {};  // user to device
    Rect bounds;
    double opacity = 1;
    Color background, border, fill, stroke, shadowColor;
    double cornerRadius = 0, borderWidth = 0, lineWidth = 0;
    double shadowOpacity = 0, shadowRadius = 0;
    Size shadowOffset;
    bool masks = false;
    int gravity = 0;
    ImageRef contents;
    std::shared_ptr<const Path> path;
    // Device pixels the layer's own drawing in this step may touch (within
    // the clip of the layers above it).
    Rect device;
    // Every pixel the step decides: for an opacity group's opening and
    // closing steps all that the group covers, the same as separate
    // whole-pixel rectangles (`islands`, where the group is drawn offscreen)
    // and the count of the group's steps, both ends included (`span`); for
    // other steps `device`. Derived from the steps inside the group, so left
    // out of the comparison.
    Rect reach;
    std::vector<Rect> islands;
    size_t span = 1;
    std::uint64_t display = 0;       // version of custom drawing redrawn on request
    bool changesEveryFrame = false;  // other custom drawing
    bool operator==(const Step& o) const;
  };

  // What the renderer does with this frame's steps: start from the copy and
  // skip steps [0, reuse), and copy the frame before step `snapAt` (none when
  // it is npos; the step count means after the last step).
  struct Plan {
    size_t reuse = 0;
    size_t snapAt = static_cast<size_t>(-1);
  };
  static constexpr size_t npos = static_cast<size_t>(-1);

  UnderlayCache() = default;
  ~UnderlayCache();
  UnderlayCache(const UnderlayCache&) = delete;
  UnderlayCache& operator=(const UnderlayCache&) = delete;

  // Filled by the renderer's first pass.
  std::vector<Step>& steps() { return current_; }
  // The steps of the frame before (until finishFrame() makes the current
  // steps these); empty after a change of surface.
  const std::vector<Step>& previousSteps() const { return previous_; }
  // Decides the plan for the described frame on `target` (ARGB32 or RGB24 image).
  Plan plan(cairo_surface_t* target);
  // The described frame would be copied (its stable leading steps are not
  // kept yet): worth drawing whole, so that later partial frames start from
  // the copy.
  bool wantsSnap(cairo_surface_t* target) const;
  // Copies the kept picture onto the target (steps [0, plan.reuse) drawn).
  void restore(cairo_surface_t* target);
  // The same within one device rectangle, a part of a partial frame (which
  // counts as a frame started from the kept picture with countReuse()).
  void restore(cairo_surface_t* target, const Rect& rect);
  void countReuse() { ++reuses_; }
  // The target's pixels within `rect`, those of an opacity group drawn there
  // instead of offscreen, painted with `opacity` over the kept picture: the
  // pixels that painting the group's surface over the restored picture gives.
  // Where a block of the picture is of one colour (a page's background), that
  // colour is laid under them, without reading the block.
  void paintOverKept(cairo_surface_t* target, const Rect& rect, double opacity);
  // Keeps the target's pixels as the picture of steps [0, count).
  void snap(cairo_surface_t* target, size_t count);
  // Ends the frame: its steps become the previous frame's.
  void finishFrame();
  // Drops the kept picture and the frame history.
  void clear();

  size_t keptSteps() const { return snapSteps_.size(); }
  size_t memoryBytes() const { return pixels_.capacity(); }
  // Frames that started from the kept picture, and pictures taken.
  uint64_t reuseCount() const { return reuses_; }
  uint64_t snapCount() const { return snaps_; }

 private:
  // Length of the longest common run of cacheable leading steps ending on a boundary.
  static size_t stablePrefix(const std::vector<Step>& a, const std::vector<Step>& b);

  std::vector<Step> current_, previous_, snapSteps_;
  size_t lastStable_ = 0;
  // Whether a kBlock-square block of the kept picture is of one colour.
  static constexpr int kBlock = 64;
  enum class Block : uint8_t { Unknown, Uniform, Mixed };
  Block blockKind(int bx, int by, uint32_t& colour);

  std::vector<uint8_t> pixels_;
  std::vector<Block> blocks_;
  std::vector<uint32_t> blockColours_;
  int width_ = 0, height_ = 0, stride_ = 0, format_ = -1;
  uint64_t reuses_ = 0, snaps_ = 0;
};

}  // namespace tarvo
