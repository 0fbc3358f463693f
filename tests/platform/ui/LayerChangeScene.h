// A small window scene with the kinds of layers a stage has, and a table of
// every kind of change to them, for the tests of partial and cached frames.
#pragma once

#include <cairo.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/LayerRenderer.h"
#include "platform/ui/Window.h"

namespace tarvo::testscene {

inline ImageRef solid(int w, int h, double r, double g, double b, double a = 1) {
  auto img = Image::blank(w, h);
  cairo_t* cr = cairo_create(img->surface());
  cairo_set_source_rgba(cr, r, g, b, a);
  cairo_paint(cr);
  cairo_destroy(cr);
  return img;
}

inline std::vector<uint8_t> pixels(const ImageRef& img) {
  cairo_surface_flush(img->surface());
  const uint8_t* d = cairo_image_surface_get_data(img->surface());
  return {d, d + size_t(cairo_image_surface_get_stride(img->surface())) * size_t(img->pixelHeight())};
}

// A window's tree drawn from scratch on a frame of its own, as
// Window::render draws it: over black, which shows where the root's
// background is clear.
inline std::vector<uint8_t> drawnFromScratch(const Window& window) {
  const double s = window.scale();
  auto img =
      Image::blank(int(std::lround(window.size().width * s)), int(std::lround(window.size().height * s)), s);
  cairo_t* cr = cairo_create(img->surface());
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_paint(cr);
  cairo_scale(cr, s, s);
  LayerRenderer::render(cr, window.rootView().layer());
  cairo_destroy(cr);
  return pixels(img);
}

// A scene with the kinds of lower layers a stage has (background, grid lines,
// pictures, shapes, a border, a clipping layer, an opacity group) under one
// object that moves every frame, and over it a tree built for each frame
// that is kept from frame to frame (as a stage's is), whose layers change
// without their builder's layer knowing.
struct Scene {
  std::unique_ptr<Window> window;
  LayerRef grid, line, picture, shape, framed, clipper, clipped, group, groupFar, mover;
  LayerRef host, kept, keptChild;
  double t = 0;

  explicit Scene(double scale) {
    window = std::make_unique<Window>(Window::Options{{160, 120}, scale, true, ""});
    window->rootView().setBackgroundColor(Color::rgb(0x203040));
    Layer& root = window->rootView().layer();
    grid = Layer::create();
    grid->setFrame({0, 0, 160, 120});
    root.addSublayer(grid);
    for (int i = 0; i < 10; ++i) {
      auto l = Layer::create();
      l->setFrame({i * 16.0 + 0.5, 0, 1, 120});
      l->setBackgroundColor(Color(1, 1, 1, 0.1));
      grid->addSublayer(l);
      if (i == 3) line = l;
    }
    picture = Layer::create();
    picture->setFrame({10, 10, 30, 20});
    picture->setContents(solid(15, 10, 0.9, 0.5, 0.1, 0.8));
    picture->setTransform(AffineTransform::rotation(0.3));
    root.addSublayer(picture);
    shape = Layer::create();
    shape->setFrame({50, 10, 30, 30});
    Path p;
    p.addRoundedRect({0, 0, 30, 30}, 8);
    shape->setPath(p);
    shape->setFillColor(Color::rgb(0x30C060));
    shape->setShadowOpacity(0.5);
    root.addSublayer(shape);
    framed = Layer::create();
    framed->setFrame({90, 10, 30, 30});
    framed->setBorderWidth(2);
    framed->setBorderColor(Color::white());
    root.addSublayer(framed);
    clipper = Layer::create();
    clipper->setFrame({10, 60, 40, 40});
    clipper->setMasksToBounds(true);
    clipped = Layer::create();
    clipped->setFrame({-20, -20, 50, 50});
    clipped->setBackgroundColor(Color::rgb(0xC03030));
    clipper->addSublayer(clipped);
    root.addSublayer(clipper);
    group = Layer::create();
    group->setFrame({60, 60, 40, 40});
    group->setOpacity(0.6);
    auto inGroup = Layer::create();
    inGroup->setFrame({5, 5, 20, 20});
    inGroup->setBackgroundColor(Color::rgb(0x3060C0));
    group->addSublayer(inGroup);
    // Far from the group's other layer: the group is drawn offscreen in two places.
    groupFar = Layer::create();
    groupFar->setFrame({50, -45, 12, 12});
    groupFar->setBackgroundColor(Color(0.9, 0.9, 0.2, 0.7));
    group->addSublayer(groupFar);
    root.addSublayer(group);
    mover = Layer::create();
    mover->setBounds({0, 0, 20, 20});
    mover->setContents(solid(20, 20, 1, 1, 0, 0.9));
    root.addSublayer(mover);
    host = Layer::create();
    host->setFrame({110, 70, 40, 40});
    kept = Layer::create();
    kept->setFrame({0, 0, 40, 40});
    keptChild = Layer::create();
    keptChild->setFrame({5, 5, 15, 10});
    keptChild->setBackgroundColor(Color::rgb(0xE0A040));
    kept->addSublayer(keptChild);
    host->setTreeBuilder([tree = kept] { return tree; });
    root.addSublayer(host);
  }

  void step() {
    t += 0.1;
    mover->setPosition({80 + 50 * std::sin(t), 60 + 40 * std::cos(t)});
    mover->setTransform(AffineTransform::rotation(t));
  }

  std::vector<uint8_t> reference() const { return drawnFromScratch(*window); }
};

struct Change {
  const char* name;
  std::function<void(Scene&)> apply;
};

inline const Change kChanges[] = {
    {"line colour", [](Scene& s) { s.line->setBackgroundColor(Color(1, 0, 0, 0.5)); }},
    {"line hidden", [](Scene& s) { s.line->setHidden(true); }},
    {"line removed", [](Scene& s) { s.line->removeFromSuperlayer(); }},
    {"line moved",
     [](Scene& s) {
       s.line->setPosition({s.line->position().x + 2, 60});
     }},
    {"layer added at the bottom",
     [](Scene& s) {
       auto l = Layer::create();
       l->setFrame({0, 0, 80, 80});
       l->setBackgroundColor(Color::rgb(0x808000));
       s.window->rootView().layer().insertSublayer(l, 0);
     }},
    {"contents replaced", [](Scene& s) { s.picture->setContents(solid(15, 10, 0.1, 0.2, 0.9)); }},
    {"contents gravity", [](Scene& s) { s.picture->setContentsGravity(Layer::Gravity::Center); }},
    {"path replaced",
     [](Scene& s) {
       Path p;
       p.addRoundedRect({0, 0, 30, 30}, 2);
       s.shape->setPath(p);
     }},
    {"fill colour", [](Scene& s) { s.shape->setFillColor(Color::rgb(0xFF00FF)); }},
    {"shadow offset",
     [](Scene& s) {
       s.shape->setShadowOffset({4, 4});
     }},
    {"border width", [](Scene& s) { s.framed->setBorderWidth(5); }},
    {"corner radius", [](Scene& s) { s.framed->setCornerRadius(6); }},
    {"root background", [](Scene& s) { s.window->rootView().setBackgroundColor(Color::rgb(0x402010)); }},
    {"root background cleared", [](Scene& s) { s.window->rootView().setBackgroundColor(Color::clear()); }},
    {"grid transform", [](Scene& s) { s.grid->setTransform(AffineTransform::scale(1.1, 1.1)); }},
    {"anchor point",
     [](Scene& s) {
       s.picture->setAnchorPoint({0, 0});
     }},
    {"clip turned off", [](Scene& s) { s.clipper->setMasksToBounds(false); }},
    {"clipped child moved",
     [](Scene& s) {
       s.clipped->setPosition({10, 10});
     }},
    {"group opacity", [](Scene& s) { s.group->setOpacity(0.3); }},
    {"group layer moved",
     [](Scene& s) {
       s.groupFar->setPosition({s.groupFar->position().x - 30, 20});
     }},
    {"group layer moved onto the other",
     [](Scene& s) {
       s.groupFar->setPosition({20, 20});
     }},
    {"group layer added",
     [](Scene& s) {
       auto l = Layer::create();
       l->setFrame({-50, 10, 8, 8});
       l->setBackgroundColor(Color::rgb(0x40C0C0));
       s.group->addSublayer(l);
     }},
    {"nested group",
     [](Scene& s) {
       auto inner = Layer::create();
       inner->setFrame({-40, 30, 30, 20});
       inner->setOpacity(0.5);
       auto a = Layer::create();
       a->setFrame({0, 0, 20, 20});
       a->setBackgroundColor(Color::rgb(0xC04080));
       auto b = Layer::create();
       b->setFrame({10, 5, 20, 10});
       b->setBackgroundColor(Color::rgb(0x80C040));
       inner->addSublayer(a);
       inner->addSublayer(b);
       s.group->addSublayer(inner);
     }},
    {"animated opacity",
     [](Scene& s) {
       Animator::shared().animate(1.0, [&] { s.picture->setOpacity(0.2); });
       Animator::shared().advance(0.4);
     }},
    // A still layer taken into another: its steps are those it had, elsewhere.
    {"layer moved into another", [](Scene& s) { s.grid->addSublayer(s.picture); }},
    {"line moved to the bottom of its layer", [](Scene& s) { s.grid->insertSublayer(s.line, 0); }},
    {"kept built layer moved",
     [](Scene& s) {
       s.keptChild->setPosition({25, 25});
     }},
    {"kept built layer recoloured", [](Scene& s) { s.keptChild->setBackgroundColor(Color::rgb(0x20E040)); }},
    // A layer's superlayer changed in the frame before as well, so that the
    // layer's own steps are those of that frame: what they depend on above
    // it changes now.
    {"clip turned off the frame after the clipping layer changed",
     [](Scene& s) {
       s.clipper->setBackgroundColor(Color(0.1, 0.1, 0.1, 0.5));
       s.window->renderChanges();
       s.clipper->setMasksToBounds(false);
     }},
    {"grid moved the frame after it changed",
     [](Scene& s) {
       s.grid->setBackgroundColor(Color(0.2, 0.1, 0.1, 0.3));
       s.window->renderChanges();
       s.grid->setPosition({s.grid->position().x + 3, s.grid->position().y + 2});
     }},
    {"group made opaque the frame after it changed",
     [](Scene& s) {
       s.group->setOpacity(0.5);
       s.window->renderChanges();
       s.group->setOpacity(1);
     }},
    {"kept built layer added",
     [](Scene& s) {
       auto l = Layer::create();
       l->setFrame({20, 2, 10, 30});
       l->setBackgroundColor(Color(0.2, 0.2, 0.9, 0.8));
       s.kept->addSublayer(l);
     }},
};

}  // namespace tarvo::testscene
