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
//
// The cache also holds the frames' steps. A frame is written over the frame
// before in place: only the layers that changed write their steps anew, the
// others' stay where they are (LayerRenderer carries them over), and the
// comparisons with the frame before and with the copy's steps look at the
// steps written anew alone. A frame whose steps move (a layer added or gone)
// is written anew from there on and compared step by step, as before.
#pragma once

#include <algorithm>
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

  // The renderer's first pass. A frame's steps are written over the frame
  // before's in place, where a layer that changed puts its steps (the steps
  // they replace are kept until the frame ends), while the steps of layers
  // that did not change stay where they are (carry()). From the first step
  // that lands elsewhere (a layer added or gone) on, the frame is written
  // anew beside a whole copy of the frame before's.
  void beginFrame();
  // The frame's next step (at cursor()), blank.
  Step& addStep();
  // The frame before's steps [first, first + count) as the frame's next
  // ones; answers where they start now.
  size_t carry(size_t first, size_t count);
  // The frame's first step with custom drawing is at `index` or later.
  void noteUncacheable(size_t index) { firstUncacheable_ = std::min(firstUncacheable_, index); }
  // Ends the first pass.
  void endFrame();
  size_t cursor() const { return cursor_; }
  Step& at(size_t index) { return current_[index]; }
  // The frame's steps, once described.
  const std::vector<Step>& steps() const { return current_; }
  // The frame being described (unique among all caches' frames), and the
  // frame before, whose steps carry() takes (0: none, nothing can be carried).
  std::uint64_t frameId() const { return frameId_; }
  std::uint64_t previousFrameId() const { return previousId_; }

  // Calls visit(now, before) for every index whose step may differ from the
  // frame before's (before null beyond the end of the frame before, now null
  // beyond the end of this one): those written anew.
  template <class Visit>
  void forEachRewritten(Visit visit) const {
    if (inPlace_) {
      for (const Rewrite& r : rewrites_) visit(&current_[r.index], &r.before);
      return;
    }
    for (size_t i = 0, n = std::max(current_.size(), previous_.size()); i < n; ++i)
      visit(i < current_.size() ? &current_[i] : nullptr, i < previous_.size() ? &previous_[i] : nullptr);
  }
  // The steps [begin, end) are known to be those of the frame before at the
  // same places (false: not known).
  bool unchanged(size_t begin, size_t end);

  // Decides the plan for the described frame on `target` (ARGB32 or RGB24 image).
  Plan plan(cairo_surface_t* target);
  // The described frame would be copied (its stable leading steps are not
  // kept yet): worth drawing whole, so that later partial frames start from
  // the copy.
  bool wantsSnap(cairo_surface_t* target);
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
  // A step of the frame before, written over by this frame's step at `index`.
  struct Rewrite {
    size_t index;
    Step before;
  };
  // Goes on writing the frame anew from the cursor, beside the frame before's steps.
  void leavePlace();
  // Compares the described frame with the frame before and with the kept
  // picture's steps, once.
  void compare();

  std::vector<Step> current_, snapSteps_;
  // While the frame is written in place: the steps it wrote over, in order.
  // Otherwise: the frame before's steps.
  bool inPlace_ = false;
  std::vector<Rewrite> rewrites_;
  std::vector<Step> previous_;
  size_t cursor_ = 0;
  size_t firstUncacheable_ = npos;
  std::uint64_t frameId_ = 0, previousId_ = 0;
  bool described_ = false;  // a frame was described and not finished
  // The comparison of the described frame (compare()): whether it was made,
  // the indices of the steps written anew that differ, the length of the
  // longest run of cacheable leading steps equal to the frame before's
  // that ends on a boundary, and whether the leading steps are those of the
  // kept picture.
  bool compared_ = false;
  std::vector<size_t> differing_;
  size_t stable_ = 0;
  bool keptEqual_ = false;
  bool snapped_ = false;              // the kept picture was taken in this frame
  bool keptMatchesPrevious_ = false;  // the kept picture's steps lead the frame before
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
