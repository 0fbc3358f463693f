// StageRenderer: a fresh layer tree per call, in stage-view coordinates (y down).
#include "stage/render/StageRenderer.h"

#include <cairo.h>

#include <cmath>
#include <map>
#include <string>

#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayerRenderer.h"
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

namespace {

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

tarvo::ImageRef bundlePicture(const std::string& name);

// fromBundle: the picture is an app resource file rather than a shared cache picture.
std::shared_ptr<Layer> pictureLayer(const MObject& o, const std::string& name, tarvo::Size size, Point centre,
                                    double opacity, const AffineTransform& t, bool fromBundle = false) {
  auto l = Layer::create();
  l->setBounds(Rect(0, 0, size.width, size.height));
  l->setPosition(centre);
  l->setTransform(t);
  l->setOpacity(opacity);
  tarvo::ImageRef img = name.empty()  ? nullptr
                       : fromBundle ? bundlePicture(name)
                                    : MStage::shell().getcommonimg(name);
  if (img) {
    l->setContents(img);
  } else {
    const MObject* obj = &o;
    l->setDrawHandler([obj](cairo_t* cr, const Rect& r) { drawFallback(cr, obj->shape_type, r); });
  }
  return l;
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

// An object drawn through its inner picture: the main view (no picture of its
// own) holding the inner layer with its presentation transform (pulse or turn).
void addInnerObject(Layer& camera, const MObject& o, const StageInnerPicture& inner) {
  const double size = inner.size();
  auto main = Layer::create();
  main->setBounds(Rect(0, 0, size, size));
  main->setPosition(Point(o.imgcenter.x, o.imgcenter.y));
  main->setTransform(AffineTransform::scale(o.imgscale, o.imgscale).rotated(o.imgrotation));
  main->setOpacity(o.imgalpha);
  auto l = Layer::create();
  l->setBounds(Rect(0, 0, size, size));
  l->setPosition(Point(size / 2, size / 2));
  l->setTransform(inner.layer()->presentation().transform);
  tarvo::ImageRef img = inner.imgname.empty() ? nullptr : MStage::shell().getcommonimg(inner.imgname);
  if (img)
    l->setContents(img);
  else if (inner.fallbackcode >= 0)
    l->setDrawHandler([code = inner.fallbackcode](cairo_t* cr, const Rect& r) { drawFallback(cr, code, r); });
  else
    l->setDrawHandler([](cairo_t* cr, const Rect& r) { drawInnerFallback(cr, r); });
  main->addSublayer(l);
  camera.addSublayer(main);
}

// The car's pictures are app resources loaded by file name, outside the
// shared picture cache; kept here per bundle folder and screen scale, misses
// included, so a frame never looks on disk twice.
tarvo::ImageRef bundlePicture(const std::string& name) {
  static std::map<std::string, tarvo::ImageRef> loaded;
  const std::string key = tarvo::AppPaths::bundle() + "|" + std::to_string(tarvo::Screen::scale()) + "|" + name;
  auto it = loaded.find(key);
  if (it == loaded.end()) it = loaded.emplace(key, tarvo::Image::named(name)).first;
  return it->second;
}

// The side of an object's square view: a cross's is twice a ball's, and the
// home stage draws its balls larger.
// Home-stage balls are drawn a little larger than the table's picture size.
double viewSide(const MObject& o) {
  if (o.isball() && o.stage()->mode == 1) return 110;
  return ObjectKindTable::of(o.kind()).viewside;
}

void addObject(Layer& camera, const MObject& o, bool shadows) {
  if (const StageInnerPicture* inner = o.innerview()) {
    addInnerObject(camera, o, *inner);
    return;
  }
  auto* line = dynamic_cast<const MObjectLine*>(&o);
  auto* car = dynamic_cast<const MObjectCar*>(&o);
  const AffineTransform rot = AffineTransform::rotation(o.imgrotation);
  const AffineTransform t = line ? rot : AffineTransform::scale(o.imgscale, o.imgscale).rotated(o.imgrotation);
  const double side = viewSide(o);
  const tarvo::Size size = line  ? tarvo::Size(line->barlength, 30)
                           : car ? tarvo::Size(50, 40)
                                 : tarvo::Size(side, side);
  if (shadows && o.hasshadow && !o.shadowimgname.empty()) {
    const tarvo::Size ss = line ? tarvo::Size(line->barlength, 62) : tarvo::Size(150, 150);
    if (auto img = MStage::shell().getcommonimg(o.shadowimgname)) {
      auto l = Layer::create();
      l->setBounds(Rect(0, 0, ss.width, ss.height));
      l->setPosition(Point(o.shadowcenter.x, o.shadowcenter.y));
      l->setTransform(t);
      l->setOpacity(o.shadowalpha);
      l->setContents(img);
      camera.addSublayer(l);
    }
  }
  camera.addSublayer(
      pictureLayer(o, o.imgname, size, Point(o.imgcenter.x, o.imgcenter.y), o.imgalpha, t, car != nullptr));
  // The hit flash: the highlight picture over the main one, as its view fades.
  const double flash = o.highlightview ? o.highlightview->presentation().opacity : 0;
  if (flash > 0 && !o.highlightimgname.empty()) {
    if (auto img = MStage::shell().getcommonimg(o.highlightimgname)) {
      auto l = Layer::create();
      l->setBounds(Rect(0, 0, size.width, size.height));
      l->setPosition(Point(o.imgcenter.x, o.imgcenter.y));
      l->setTransform(t);
      l->setOpacity(flash);
      l->setContents(img);
      camera.addSublayer(l);
    }
  }
  if (car) {
    for (int i = 0; i < 3; ++i) {
      const MObjectCarWheel& w = car->wheel(i);
      const AffineTransform wt = AffineTransform::scale(w.imgscale, w.imgscale).rotated(w.imgrotation);
      camera.addSublayer(
          pictureLayer(o, w.imgname, tarvo::Size(14, 14), Point(w.imgcenter.x, w.imgcenter.y), 1, wt, true));
    }
  }
}

// The link line of a switcher or an LFO to its object, in stage-view coordinates.
void addLink(Layer& root, const StageLink& link) {
  if (!link.visible) return;
  auto l = Layer::create();
  l->setBounds(Rect(0, 0, 1024, 768));
  l->setPosition(Point(512, 384));
  tarvo::Path path;
  path.moveTo(Point(link.drawA.x, link.drawA.y));
  path.lineTo(Point(link.drawB.x, link.drawB.y));
  l->setPath(path);
  l->setFillColor(Color::clear());
  l->setStrokeColor(Color{link.color[0], link.color[1], link.color[2], link.color[3]});
  l->setLineWidth(link.linewidth);
  l->setOpacity(link.opacity);
  root.addSublayer(l);
}

// The stage's background layers as they show now: the picture, then the
// previous picture fading out over it.
void addBackground(Layer& root, const MStage& s) {
  for (const auto* src : {s.bgimgview().get(), s.bgfadeimgview().get()}) {
    const Layer::State shown = src->presentation();
    if (!src->contents() && shown.background.a <= 0) continue;
    if (shown.opacity <= 0) continue;
    auto l = Layer::create();
    l->setBounds(Rect(0, 0, 1024, 768));
    l->setPosition(Point(512, 384));
    l->setOpacity(shown.opacity);
    l->setBackgroundColor(shown.background);
    l->setContents(src->contents());
    root.addSublayer(l);
  }
}

// The selection frame over the stage: its four corner marks around the
// selected object, in stage-view coordinates. A video-frame stage shows none.
void addSelection(Layer& root, const MStage& s) {
  const MObjectSelection& sel = s.objectselectionview;
  if (s.mode == 2 || sel.hidden || !(sel.alpha > 0) || !s.getselectionobject()) return;
  auto frame = Layer::create();
  frame->setBounds(Rect(0, 0, sel.width, sel.height));
  frame->setPosition(Point(sel.center.x, sel.center.y));
  frame->setOpacity(sel.alpha);
  for (size_t i = 0; i < sel.corners.size(); ++i) {
    tarvo::ImageRef img = sel.cornerimages[i].empty() ? nullptr : bundlePicture(sel.cornerimages[i]);
    if (!img) continue;
    auto corner = Layer::create();
    corner->setBounds(Rect(0, 0, MObjectSelection::kCornerSize, MObjectSelection::kCornerSize));
    corner->setPosition(Point(sel.corners[i].x, sel.corners[i].y));
    corner->setContents(img);
    frame->addSublayer(corner);
  }
  root.addSublayer(frame);
}

}  // namespace

std::shared_ptr<Layer> StageRenderer::buildLayers(const MStage& s, Selection selection) {
  auto root = Layer::create();
  root->setBounds(Rect(0, 0, 1024, 768));
  root->setPosition(Point(512, 384));
  root->setBackgroundColor(Color::black());
  if (s.backgroundupdated()) {
    addBackground(*root, s);
  } else if (s.currentskin == 0 && s.mode != 1) {
    MKitManager& km = MKitManager::instance();
    int index = km.setkitindex();
    if (index < 0 || index >= km.getsetscount()) index = 0;
    if (index < km.getsetscount()) {
      const std::string name = km.kitssets()[index].stringFor("bgfilename");
      if (auto img = name.empty() ? nullptr : MStage::shell().getbackgroundimg(name + ".jpg")) {
        auto bg = Layer::create();
        bg->setBounds(Rect(0, 0, 1024, 768));
        bg->setPosition(Point(512, 384));
        bg->setContents(img);
        root->addSublayer(bg);
      } else {
        root->setBackgroundColor(Color::rgb(0x393a87));
      }
    }
  }
  if (s.showgrid && !s.gridhidden()) {
    for (const auto& g : s.gridlines()) {
      if (g->alpha() <= 0) continue;
      auto l = Layer::create();
      const cpBB b = g->bounds();
      l->setBounds(Rect(0, 0, b.r - b.l, b.t - b.b));
      l->setPosition(Point(g->getpos().x, g->getpos().y));
      l->setBackgroundColor(Color::gray(1, g->alpha()));
      root->addSublayer(l);
    }
  }
  for (const auto& j : s.joints()) {
    if (!j->joint()) continue;
    auto l = Layer::create();
    l->setBounds(Rect(0, 0, 1024, 768));
    l->setPosition(Point(512, 384));
    tarvo::Path path;
    path.moveTo(Point(j->drawA.x, j->drawA.y));
    path.lineTo(Point(j->drawB.x, j->drawB.y));
    l->setPath(path);
    l->setFillColor(Color::clear());
    l->setStrokeColor(Color{j->color[0], j->color[1], j->color[2], j->color[3]});
    l->setLineWidth(j->linewidth);
    root->addSublayer(l);
  }
  for (const auto& o : s.objects()) {
    if (auto* sw = dynamic_cast<const MObjectSwitcher*>(o.get())) addLink(*root, sw->link());
    if (auto* lfo = dynamic_cast<const MObjectLfo*>(o.get())) addLink(*root, lfo->link());
  }
  auto camera = Layer::create();
  camera->setBounds(Rect(0, 0, 1024, 768));
  camera->setPosition(Point(s.physic_view_center.x, s.physic_view_center.y));
  camera->setTransform(AffineTransform::scale(s.zoom_ratio, s.zoom_ratio));
  for (const auto& o : s.objects()) addObject(*camera, *o, s.objectshadow);
  root->addSublayer(camera);
  if (selection == Selection::shown) addSelection(*root, s);
  return root;
}

tarvo::ImageRef StageRenderer::renderImage(const MStage& s, Selection selection) {
  auto img = tarvo::Image::blank(1024, 768);
  cairo_t* cr = cairo_create(img->surface());
  tarvo::LayerRenderer::render(cr, *buildLayers(s, selection));
  cairo_destroy(cr);
  return img;
}

bool StageRenderer::writePNG(const MStage& s, const std::string& path) { return renderImage(s)->writePNG(path); }
