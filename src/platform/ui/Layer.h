// A node of the drawn tree: position (in the superlayer), anchor point, bounds,
// transform, opacity, background, border and corner radius, image contents,
// a shape path (fill, stroke, line width), a shadow, clipping, and ordered
// sublayers. Geometry follows the platform's layer model: a point p of the
// layer maps to position + T·(p − bounds.origin − anchor·bounds.size) in the
// superlayer, so a bounds origin scrolls the sublayers.
//
// Setters change the model value at once. Inside an Animator block, changes to
// position, bounds, transform, opacity and background colour are recorded and
// the presentation values then move to them over time; the renderer draws the
// presentation values, readers answer the model values.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/AffineTransform.h"
#include "platform/ui/BackingStore.h"
#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace tarvo {

class View;

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  enum class Property { Position = 1, Bounds = 2, Transform = 4, Opacity = 8, Background = 16 };
  enum class Gravity { Resize, ResizeAspect, Center };

  // The animatable values, together.
  struct State {
    Point position;
    Rect bounds;
    AffineTransform transform;
    double opacity = 1;
    Color background = Color::clear();
  };

  static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }
  Layer() = default;
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Geometry (model values).
  Point position() const { return model_.position; }
  void setPosition(Point p);
  Rect bounds() const { return model_.bounds; }
  void setBounds(const Rect& r);
  Point anchorPoint() const { return anchor_; }
  void setAnchorPoint(Point a) { assign(anchor_, a); }
  AffineTransform transform() const { return model_.transform; }
  void setTransform(const AffineTransform& t);
  // Bounding box of the transformed bounds in the superlayer.
  Rect frame() const;
  // Sets bounds size and position as if the transform were the identity.
  void setFrame(const Rect& r);

  double opacity() const { return model_.opacity; }
  void setOpacity(double o);
  Color backgroundColor() const { return model_.background; }
  void setBackgroundColor(const Color& c);
  bool isHidden() const { return hidden_; }
  void setHidden(bool h) { assign(hidden_, h); }
  bool masksToBounds() const { return masks_; }
  void setMasksToBounds(bool m) { assign(masks_, m); }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) { assign(cornerRadius_, r); }
  Color borderColor() const { return borderColor_; }
  void setBorderColor(const Color& c) { assign(borderColor_, c); }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) { assign(borderWidth_, w); }

  // Where the layer and all its sublayers draw, in its bounds space, when
  // that is known (empty: not known). The renderer passes over a layer whose
  // extent lies wholly outside what it may draw, sublayers and all, so that
  // a long row of tiles costs only those on screen.
  const Rect& drawingExtent() const { return extent_; }
  void setDrawingExtent(const Rect& r) { assign(extent_, r); }

  // Image contents, drawn into the bounds by the gravity.
  const ImageRef& contents() const { return contents_; }
  void setContents(ImageRef img) {
    if (img == contents_) return;
    contents_ = std::move(img);
    noteChange();
  }
  Gravity contentsGravity() const { return gravity_; }
  void setContentsGravity(Gravity g) { assign(gravity_, g); }

  // Shape: filled (fill colour, black by default) then stroked (clear by default).
  const std::shared_ptr<const Path>& path() const { return path_; }
  void setPath(std::shared_ptr<const Path> p) {
    if (p == path_) return;
    path_ = std::move(p);
    noteChange();
  }
  // A path with the same elements as the layer's is no change.
  void setPath(const Path& p) {
    if (path_ && path_->elements() == p.elements()) return;
    path_ = std::make_shared<const Path>(p);
    noteChange();
  }
  Color fillColor() const { return fill_; }
  void setFillColor(const Color& c) { assign(fill_, c); }
  Color strokeColor() const { return stroke_; }
  void setStrokeColor(const Color& c) { assign(stroke_, c); }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) { assign(lineWidth_, w); }

  // Shadow of the layer's own drawing (contents, shape or background).
  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(const Color& c) { assign(shadowColor_, c); }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o) { assign(shadowOpacity_, o); }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) { assign(shadowOffset_, s); }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) { assign(shadowRadius_, r); }

  // Custom drawing in bounds coordinates, after contents and shape.
  void setDrawHandler(std::function<void(cairo_t*, const Rect&)> fn) {
    draw_ = std::move(fn);
    backing_.release();
    displayVersion_ = nextDisplayVersion();
    noteChange();
  }
  const std::function<void(cairo_t*, const Rect&)>& drawHandler() const { return draw_; }
  // A tree of layers built anew for each frame drawn (a view of a model that
  // is not made of layers), drawn where custom drawing would be, clipped to
  // the bounds. Unlike custom drawing, the renderer sees its layers, so what
  // did not change between frames is not drawn again.
  using TreeBuilder = std::function<std::shared_ptr<Layer>()>;
  void setTreeBuilder(TreeBuilder fn) {
    builder_ = std::move(fn);
    noteChange();
  }
  const TreeBuilder& treeBuilder() const { return builder_; }
  // The tree built for the frame being drawn (renderer use).
  std::shared_ptr<Layer>& builtTree() const { return built_; }

  // Custom drawing whose output changes only when asked with setNeedsDisplay()
  // (its layer's values aside); other custom drawing is taken to change at
  // every frame. The renderer keeps such a drawing's picture between frames.
  bool drawsOnlyOnRequest() const { return drawsOnRequest_; }
  void setDrawsOnlyOnRequest(bool d) { assign(drawsOnRequest_, d); }
  void setNeedsDisplay() {
    displayVersion_ = nextDisplayVersion();
    noteChange();
  }
  // Unique among all layers, so that it names one drawing of one layer.
  std::uint64_t displayVersion() const { return displayVersion_; }

  // Counts every change to any layer (values, contents, tree, animation steps),
  // so that a window can tell a frame with nothing new. Main thread only.
  static std::uint64_t changeCount() { return changes_; }
  // changeCount() at the last change to this layer, to a layer beneath it or
  // to their order (a tree built for each frame is not beneath its layer).
  // Setting a value a layer already has is no change.
  std::uint64_t treeStamp() const { return treeStamp_; }

  // Where the renderer's first walk put this layer's drawing steps (its
  // opening step, its sublayers' and its closing step) in the last frame that
  // described it, and what they depended on: the renderer carries them over
  // to the next frame, without walking the layers again, while none of that
  // changed (renderer use; see LayerRenderer).
  struct Described {
    std::uint64_t frame = 0;  // UnderlayCache::frameId() of that frame; 0: none
    std::uint64_t stamp = 0;  // treeStamp() then
    size_t first = 0, count = 0;
    double matrix[6] = {};  // user to device at the layer's own space
    Rect clip;              // the device clip of the masking layers above it
    bool inGroup = false;   // an opacity group above it was open
    Rect reach;             // all that its steps reach
    static constexpr size_t none = static_cast<size_t>(-1);
    size_t firstUncacheable = none;  // its first step with custom drawing, from `first`
    bool holdsGroup = false;         // an opacity group is among its layers
    bool redescribed = false;        // it holds what must be described at every frame
  };
  Described& described() const { return described_; }

  std::string name;
  View* delegate = nullptr;  // the view this layer backs, if any

  // Tree.
  Layer* superlayer() const { return super_; }
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return subs_; }
  void addSublayer(std::shared_ptr<Layer> l);
  void insertSublayer(std::shared_ptr<Layer> l, size_t index);
  void insertSublayerAbove(std::shared_ptr<Layer> l, const Layer* sibling);
  void insertSublayerBelow(std::shared_ptr<Layer> l, const Layer* sibling);
  void removeFromSuperlayer();
  void removeAllSublayers();

  // Presentation (what is on screen now) and the mapping to the superlayer.
  State presentation() const;
  const State& model() const { return model_; }
  AffineTransform toSuperlayer(bool usePresentation = false) const;
  // Maps a point from this layer to `other` (nullptr: the root of this tree).
  Point convertPoint(Point p, const Layer* other) const;

  // Animation bookkeeping, for the Animator.
  void setPresentationValue(Property p, const State& s);
  void clearPresentationValue(Property p);
  unsigned animatingMask() const { return animMask_; }

  // Cached blurred shadow mask (renderer use).
  struct ShadowCache {
    cairo_surface_t* surface = nullptr;
    double key[6] = {};
  };
  ShadowCache& shadowCache() const { return shadow_; }
  // The kept picture of a drawing made only on request (renderer use).
  BackingStore& backingStore() const { return backing_; }

 private:
  void willChange(Property p);
  // Counts a change to this layer, stamped on it and the layers above it.
  void noteChange() {
    ++changes_;
    for (Layer* l = this; l; l = l->super_) l->treeStamp_ = changes_;
  }
  template <class T>
  void assign(T& field, const T& value) {
    if (field == value) return;
    field = value;
    noteChange();
  }
  static inline std::uint64_t changes_ = 0;
  // Layers are also built off the main thread (a video's frames).
  static std::uint64_t nextDisplayVersion() { return ++displayVersions_; }
  static inline std::atomic<std::uint64_t> displayVersions_{0};
  static AffineTransform chainToRoot(const Layer* l);

  State model_;
  State pres_;
  unsigned animMask_ = 0;
  Point anchor_{0.5, 0.5};
  bool hidden_ = false, masks_ = false;
  double cornerRadius_ = 0, borderWidth_ = 0;
  Rect extent_;
  Color borderColor_ = Color::black();
  ImageRef contents_;
  Gravity gravity_ = Gravity::Resize;
  std::shared_ptr<const Path> path_;
  Color fill_ = Color::black(), stroke_ = Color::clear();
  double lineWidth_ = 1;
  Color shadowColor_ = Color::black();
  double shadowOpacity_ = 0;
  Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  std::function<void(cairo_t*, const Rect&)> draw_;
  bool drawsOnRequest_ = false;
  TreeBuilder builder_;
  mutable std::shared_ptr<Layer> built_;
  std::uint64_t displayVersion_ = nextDisplayVersion();
  Layer* super_ = nullptr;
  std::vector<std::shared_ptr<Layer>> subs_;
  mutable ShadowCache shadow_;
  mutable BackingStore backing_;
  std::uint64_t treeStamp_ = 0;
  mutable Described described_;
};

using LayerRef = std::shared_ptr<Layer>;

}  // namespace tarvo
