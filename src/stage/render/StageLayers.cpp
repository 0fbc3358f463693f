// StageLayers: the stage's parts in drawing order, each set on the sublayer
// handed out for it. The root and the camera note the part of each of their
// sublayers; an inner picture's holder and the selection frame hold one kind
// of sublayer only, which their own part decides.
#include "stage/render/StageLayers.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <string>

#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Image.h"
#include "platform/ui/Path.h"
#include "platform/ui/Screen.h"
#include "stage/objects/MObjectCar.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/render/StageInnerPicture.h"
#include "stage/world/MStage.h"

using tarvo::AffineTransform;
using tarvo::Color;
using tarvo::Layer;
using tarvo::Point;
using tarvo::Rect;
using Part = StageLayers::Part;
using Slot = StageLayers::Slot;
using Kind = StageLayers::Part::Kind;

namespace {

// Hands out the sublayers of one layer in order, each for a part: the layer
// that showed the same part there before, or a new one in its place (with
// `slots` null, every sublayer shows the same kind of part). finish() drops
// those not handed out.
class Sublayers {
 public:
  Sublayers(Layer& parent, std::vector<Slot>* slots) : parent_(parent), slots_(slots) {}

  // The picture of that name (none for an empty name) for the next
  // sublayer: the one it was given for that name, or else the shared
  // cache's (fromBundle: an app resource file's).
  tarvo::ImageRef picture(const std::string& name, bool fromBundle = false) const;
  // `made`: set to whether the layer is new. `name` and `picture`: what
  // picture() gave for it.
  Layer& next(const Part& part, bool* made = nullptr, const std::string* name = nullptr,
              const tarvo::ImageRef* picture = nullptr) {
    const auto& subs = parent_.sublayers();
    const bool reused =
        index_ < subs.size() && (!slots_ || (index_ < slots_->size() && (*slots_)[index_].part == part));
    if (!reused) {
      if (index_ < subs.size()) subs[index_]->removeFromSuperlayer();
      parent_.insertSublayer(Layer::create(), index_);
      if (slots_ && index_ >= slots_->size()) slots_->resize(index_ + 1);
      if (slots_) (*slots_)[index_] = Slot{part, {}, nullptr};
    }
    if (slots_ && picture) {
      Slot& slot = (*slots_)[index_];
      if (slot.name != *name) slot.name = *name;
      slot.picture = *picture;
    }
    if (made) *made = !reused;
    return *subs[index_++];
  }
  void finish() {
    while (parent_.sublayers().size() > index_) parent_.sublayers().back()->removeFromSuperlayer();
    if (slots_ && slots_->size() > index_) slots_->resize(index_);
  }

 private:
  Layer& parent_;
  std::vector<Slot>* slots_;
  size_t index_ = 0;
};

// A layer of `size` centred at `centre`, turned and scaled by `t`.
void place(Layer& l, tarvo::Size size, Point centre, const AffineTransform& t = AffineTransform::identity()) {
  l.setBounds(Rect(0, 0, size.width, size.height));
  l.setPosition(centre);
  l.setTransform(t);
}

// A layer over the whole stage (1024 x 768).
void placeOverStage(Layer& l) {
  place(l, tarvo::Size(1024, 768), Point(512, 384));
}

// Plain stand-in drawing of an object without a picture: its outline filled in white.
void drawFallback(cairo_t* cr, int code, const Rect& r) {
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  const double w = r.size.width, h = r.size.height;
  switch (static_cast<ObjectKind>(code)) {
    case ObjectKind::Square: cairo_rectangle(cr, 0, 0, w, h); break;
    case ObjectKind::Triangle:
      cairo_move_to(cr, 0, h);
      cairo_line_to(cr, w / 2, 0);
      cairo_line_to(cr, w, h);
      cairo_close_path(cr);
      break;
    case ObjectKind::Rectangle: cairo_rectangle(cr, 0, h / 4, w, h / 2); break;
    case ObjectKind::Cross:  // two bars 200 x 25
      cairo_rectangle(cr, 0, h * 7 / 16, w, h / 8);
      cairo_rectangle(cr, w * 7 / 16, 0, w / 8, h);
      break;
    case ObjectKind::Line: cairo_rectangle(cr, 0, 0, w, h); break;
    default: cairo_arc(cr, w / 2, h / 2, std::min(w, h) / 2, 0, 2 * M_PI);
  }
  cairo_fill(cr);
}

// Stand-in for a missing inner picture: a ring, with a spoke so that turning shows.
void drawInnerFallback(cairo_t* cr, const Rect& r) {
  const double c = r.size.width / 2, rad = c * 0.9;
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_set_line_width(cr, std::max(1.0, rad * 0.12));
  cairo_arc(cr, c, c, rad, 0, 2 * M_PI);
  cairo_move_to(cr, c, c);
  cairo_line_to(cr, c + rad, c);
  cairo_stroke(cr);
}

// The car's pictures are app resources loaded by file name, outside the
// shared picture cache; kept here per bundle folder and screen scale, misses
// included, so a frame never looks on disk twice.
tarvo::ImageRef bundlePicture(const std::string& name) {
  static std::map<std::string, tarvo::ImageRef> loaded;
  const std::string key =
      tarvo::AppPaths::bundle() + "|" + std::to_string(tarvo::Screen::scale()) + "|" + name;
  auto it = loaded.find(key);
  if (it == loaded.end()) it = loaded.emplace(key, tarvo::Image::named(name)).first;
  return it->second;
}

// A picture shown keeps being found by its name alone, and a name is looked
// up again only once it found nothing: the shared cache's lookups, at every
// update, cost more than the rest of a still stage's update.
tarvo::ImageRef Sublayers::picture(const std::string& name, bool fromBundle) const {
  if (slots_ && index_ < slots_->size()) {
    const Slot& slot = (*slots_)[index_];
    if (slot.picture && slot.name == name) return slot.picture;
  }
  if (name.empty()) return nullptr;
  return fromBundle ? bundlePicture(name) : MStage::shell().getcommonimg(name);
}

// An object's picture, or its plain stand-in drawing when the picture is
// missing. fromBundle: the picture is an app resource file rather than a
// shared cache picture.
void addPicture(Sublayers& subs, const MObject& o, const std::string& name, tarvo::Size size, Point centre,
                double opacity, const AffineTransform& t, bool fromBundle = false) {
  const tarvo::ImageRef img = subs.picture(name, fromBundle);
  bool made = false;
  Layer& l = subs.next(img ? Part{Kind::Picture} : Part{Kind::StandIn, o.shape_type}, &made, &name, &img);
  place(l, size, centre, t);
  l.setOpacity(opacity);
  if (img)
    l.setContents(img);
  else if (made)
    l.setDrawHandler([code = o.shape_type](cairo_t* cr, const Rect& r) { drawFallback(cr, code, r); });
}

// A picture over the object's main one, when there is one by that name: its
// shadow or its hit flash.
void addOverlay(Sublayers& subs, const std::string& name, tarvo::Size size, Point centre, double opacity,
                const AffineTransform& t) {
  const tarvo::ImageRef img = subs.picture(name);
  if (!img) return;
  Layer& l = subs.next({Kind::Picture}, nullptr, &name, &img);
  place(l, size, centre, t);
  l.setOpacity(opacity);
  l.setContents(img);
}

// An object drawn through its inner picture: the main view (no picture of its
// own) holding the inner layer with its presentation transform (pulse or turn).
// The holder's part tells what the inner layer shows: a picture (-2), a ring
// (-1) or a ball family's outline.
void addInnerObject(Sublayers& camera, const MObject& o, const StageInnerPicture& inner) {
  const double size = inner.size();
  const tarvo::ImageRef img = camera.picture(inner.imgname);
  const int variant = img ? -2 : inner.fallbackcode >= 0 ? inner.fallbackcode : -1;
  Layer& main = camera.next({Kind::Inner, variant}, nullptr, &inner.imgname, &img);
  place(main, tarvo::Size(size, size), Point(o.imgcenter.x, o.imgcenter.y),
        AffineTransform::scale(o.imgscale, o.imgscale).rotated(o.imgrotation));
  main.setOpacity(o.imgalpha);
  Sublayers holder(main, nullptr);
  bool made = false;
  Layer& l = holder.next({Kind::Picture}, &made);
  place(l, tarvo::Size(size, size), Point(size / 2, size / 2), inner.layer()->presentation().transform);
  if (img)
    l.setContents(img);
  else if (made && inner.fallbackcode >= 0)
    l.setDrawHandler([code = inner.fallbackcode](cairo_t* cr, const Rect& r) { drawFallback(cr, code, r); });
  else if (made)
    l.setDrawHandler([](cairo_t* cr, const Rect& r) { drawInnerFallback(cr, r); });
  holder.finish();
}

// The side of an object's square view: a cross's is twice a ball's, and the
// home stage draws its balls larger.
// Home-stage balls are drawn a little larger than the table's picture size.
double viewSide(const MObject& o) {
  if (o.isball() && o.stage()->mode == 1) return 110;
  return ObjectKindTable::of(o.kind()).viewside;
}

void addObject(Sublayers& camera, const MObject& o, bool shadows) {
  if (const StageInnerPicture* inner = o.innerview()) {
    addInnerObject(camera, o, *inner);
    return;
  }
  auto* line = dynamic_cast<const MObjectLine*>(&o);
  auto* car = dynamic_cast<const MObjectCar*>(&o);
  const AffineTransform rot = AffineTransform::rotation(o.imgrotation);
  const AffineTransform t =
      line ? rot : AffineTransform::scale(o.imgscale, o.imgscale).rotated(o.imgrotation);
  const double side = viewSide(o);
  const tarvo::Size size = line  ? tarvo::Size(line->barlength, 30)
                           : car ? tarvo::Size(50, 40)
                                 : tarvo::Size(side, side);
  if (shadows && o.hasshadow && !o.shadowimgname.empty()) {
    const tarvo::Size ss = line ? tarvo::Size(line->barlength, 62) : tarvo::Size(150, 150);
    addOverlay(camera, o.shadowimgname, ss, Point(o.shadowcenter.x, o.shadowcenter.y), o.shadowalpha, t);
  }
  addPicture(camera, o, o.imgname, size, Point(o.imgcenter.x, o.imgcenter.y), o.imgalpha, t, car != nullptr);
  // The hit flash: the highlight picture over the main one, as its view fades.
  const double flash = o.highlightview ? o.highlightview->presentation().opacity : 0;
  if (flash > 0 && !o.highlightimgname.empty())
    addOverlay(camera, o.highlightimgname, size, Point(o.imgcenter.x, o.imgcenter.y), flash, t);
  if (car) {
    for (int i = 0; i < 3; ++i) {
      const MObjectCarWheel& w = car->wheel(i);
      const AffineTransform wt = AffineTransform::scale(w.imgscale, w.imgscale).rotated(w.imgrotation);
      addPicture(camera, o, w.imgname, tarvo::Size(14, 14), Point(w.imgcenter.x, w.imgcenter.y), 1, wt, true);
    }
  }
}

// A straight line from a to b over the stage (a rope, a link).
void addStroke(Sublayers& subs, cpVect a, cpVect b, const Color& color, double width, double opacity) {
  Layer& l = subs.next({Kind::Stroke});
  placeOverStage(l);
  tarvo::Path path;
  path.moveTo(Point(a.x, a.y));
  path.lineTo(Point(b.x, b.y));
  l.setPath(path);
  l.setFillColor(Color::clear());
  l.setStrokeColor(color);
  l.setLineWidth(width);
  l.setOpacity(opacity);
}

// The link line of a switcher or an LFO to its object, in stage-view coordinates.
void addLink(Sublayers& subs, const StageLink& link) {
  if (!link.visible) return;
  addStroke(subs, link.drawA, link.drawB, Color{link.color[0], link.color[1], link.color[2], link.color[3]},
            link.linewidth, link.opacity);
}

// A picture over the whole stage, at `opacity` over `background`.
void addBackdrop(Sublayers& subs, const tarvo::ImageRef& img, double opacity, const Color& background) {
  Layer& l = subs.next({Kind::Backdrop});
  placeOverStage(l);
  l.setOpacity(opacity);
  l.setBackgroundColor(background);
  l.setContents(img);
}

// The stage's background layers as they show now: the picture, then the
// previous picture fading out over it.
void addBackground(Sublayers& subs, const MStage& s) {
  for (const auto* src : {s.bgimgview().get(), s.bgfadeimgview().get()}) {
    const Layer::State shown = src->presentation();
    if (!src->contents() && shown.background.a <= 0) continue;
    if (shown.opacity <= 0) continue;
    addBackdrop(subs, src->contents(), shown.opacity, shown.background);
  }
}

// The selection frame over the stage: its four corner marks around the
// selected object, in stage-view coordinates. A video-frame stage shows none.
void addSelection(Sublayers& subs, const MStage& s) {
  const MObjectSelection& sel = s.objectselectionview;
  if (s.mode == 2 || sel.hidden || !(sel.alpha > 0) || !s.getselectionobject()) return;
  Layer& frame = subs.next({Kind::Selection});
  place(frame, tarvo::Size(sel.width, sel.height), Point(sel.center.x, sel.center.y));
  frame.setOpacity(sel.alpha);
  Sublayers corners(frame, nullptr);
  for (size_t i = 0; i < sel.corners.size(); ++i) {
    tarvo::ImageRef img = sel.cornerimages[i].empty() ? nullptr : bundlePicture(sel.cornerimages[i]);
    if (!img) continue;
    Layer& corner = corners.next({Kind::Picture});
    place(corner, tarvo::Size(MObjectSelection::kCornerSize, MObjectSelection::kCornerSize),
          Point(sel.corners[i].x, sel.corners[i].y));
    corner.setContents(img);
  }
  corners.finish();
}

// The grid's hundreds of lines lie in a layer of their own over the stage,
// set again only when the stage changed a line: while they stay, the update
// touches neither the lines nor their layers.
void addGrid(Sublayers& top, const MStage& s, std::uint64_t& seen) {
  bool made = false;
  Layer& grid = top.next({Kind::Grid}, &made);
  if (made) placeOverStage(grid);
  if (!made && seen == s.gridchanges()) return;
  seen = s.gridchanges();
  Sublayers lines(grid, nullptr);
  for (const auto& g : s.gridlines()) {
    if (g->alpha() <= 0) continue;
    Layer& l = lines.next({Kind::GridLine});
    const cpBB b = g->bounds();
    place(l, tarvo::Size(b.r - b.l, b.t - b.b), Point(g->getpos().x, g->getpos().y));
    l.setBackgroundColor(Color::gray(1, g->alpha()));
  }
  lines.finish();
}

}  // namespace

StageLayers::StageLayers() : root_(Layer::create()) {
  placeOverStage(*root_);
}

const std::shared_ptr<Layer>& StageLayers::update(const MStage& s, StageRenderer::Selection selection,
                                                  StageRenderer::Content content) {
  Layer& root = *root_;
  Sublayers top(root, &rootSlots_);
  Color backdrop = Color::black();
  if (s.backgroundupdated()) {
    addBackground(top, s);
  } else if (s.currentskin == 0 && s.mode != 1) {
    MKitManager& km = MKitManager::instance();
    int index = km.setkitindex();
    if (index < 0 || index >= km.getsetscount()) index = 0;
    if (index < km.getsetscount()) {
      const std::string name = km.kitssets()[index].stringFor("bgfilename");
      if (auto img = name.empty() ? nullptr : MStage::shell().getbackgroundimg(name + ".jpg"))
        addBackdrop(top, img, 1, Color::clear());
      else
        backdrop = Color::rgb(0x393a87);
    }
  }
  root.setBackgroundColor(backdrop);
  if (content == StageRenderer::Content::backdrop) {
    top.finish();
    return root_;
  }
  if (s.showgrid && !s.gridhidden()) addGrid(top, s, gridSeen_);
  for (const auto& j : s.joints()) {
    if (!j->joint()) continue;
    addStroke(top, j->drawA, j->drawB, Color{j->color[0], j->color[1], j->color[2], j->color[3]},
              j->linewidth, 1);
  }
  for (const auto& o : s.objects()) {
    if (auto* sw = dynamic_cast<const MObjectSwitcher*>(o.get())) addLink(top, sw->link());
    if (auto* lfo = dynamic_cast<const MObjectLfo*>(o.get())) addLink(top, lfo->link());
  }
  Layer& camera = top.next({Kind::Camera});
  place(camera, tarvo::Size(1024, 768), Point(s.physic_view_center.x, s.physic_view_center.y),
        AffineTransform::scale(s.zoom_ratio, s.zoom_ratio));
  Sublayers objects(camera, &cameraSlots_);
  for (const auto& o : s.objects()) addObject(objects, *o, s.objectshadow);
  objects.finish();
  if (selection == StageRenderer::Selection::shown) addSelection(top, s);
  top.finish();
  return root_;
}
