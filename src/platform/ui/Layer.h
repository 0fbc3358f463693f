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
  void setAnchorPoint(Point a) {
    anchor_ = a;
    noteChange();
  }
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
  void setHidden(bool h) {
    hidden_ = h;
    noteChange();
  }
  bool masksToBounds() const { return masks_; }
  void setMasksToBounds(bool m) {
    masks_ = m;
    noteChange();
  }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double r) {
    cornerRadius_ = r;
    noteChange();
  }
  Color borderColor() const { return borderColor_; }
  void setBorderColor(const Color& c) {
    borderColor_ = c;
    noteChange();
  }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double w) {
    borderWidth_ = w;
    noteChange();
  }

  // Where the layer and all its sublayers draw, in its bounds space, when
  // that is known (empty: not known). The renderer passes over a layer whose
  // extent lies wholly outside what it may draw, sublayers and all, so that
  // a long row of tiles costs only those on screen.
  const Rect& drawingExtent() const { return extent_; }
  void setDrawingExtent(const Rect& r) {
    extent_ = r;
    noteChange();
  }

  // Image contents, drawn into the bounds by the gravity.
  const ImageRef& contents() const { return contents_; }
  void setContents(ImageRef img) {
    contents_ = std::move(img);
    noteChange();
  }
  Gravity contentsGravity() const { return gravity_; }
  void setContentsGravity(Gravity g) {
    gravity_ = g;
    noteChange();
  }

  // Shape: filled (fill colour, black by default) then stroked (clear by default).
  const std::shared_ptr<const Path>& path() const { return path_; }
  void setPath(std::shared_ptr<const Path> p) {
    path_ = std::move(p);
    noteChange();
  }
  void setPath(const Path& p) {
    path_ = std::make_shared<const Path>(p);
    noteChange();
  }
  Color fillColor() const { return fill_; }
  void setFillColor(const Color& c) {
    fill_ = c;
    noteChange();
  }
  Color strokeColor() const { return stroke_; }
  void setStrokeColor(const Color& c) {
    stroke_ = c;
    noteChange();
  }
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double w) {
    lineWidth_ = w;
    noteChange();
  }

  // Shadow of the layer's own drawing (contents, shape or background).
  Color shadowColor() const { return shadowColor_; }
  void setShadowColor(const Color& c) {
    shadowColor_ = c;
    noteChange();
  }
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double o) {
    shadowOpacity_ = o;
    noteChange();
  }
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size s) {
    shadowOffset_ = s;
    noteChange();
  }
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double r) {
    shadowRadius_ = r;
    noteChange();
  }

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
  void setDrawsOnlyOnRequest(bool d) {
    drawsOnRequest_ = d;
    noteChange();
  }
  void setNeedsDisplay() {
    displayVersion_ = nextDisplayVersion();
    noteChange();
  }
  // Unique among all layers, so that it names one drawing of one layer.
  std::uint64_t displayVersion() const { return displayVersion_; }

  // Counts every change to any layer (values, contents, tree, animation steps),
  // so that a window can tell a frame with nothing new. Main thread only.
  static std::uint64_t changeCount() { return changes_; }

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
  static void noteChange() { ++changes_; }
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
};

using LayerRef = std::shared_ptr<Layer>;

}  // namespace tarvo
