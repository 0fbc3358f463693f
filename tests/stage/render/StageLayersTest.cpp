// The layers a stage page keeps from frame to frame and brings up to date
// show what layers built anew show, through a run of changes to the stage:
// objects moved, added, removed and changed in kind, a turning planet, the
// zoom and the grid, the selection and the skin.
#include <cairo.h>

#include <functional>
#include <vector>

#include "platform/ui/LayerRenderer.h"
#include "stage/GeneratedPicturesFixture.h"
#include "stage/render/StageLayers.h"
#include "stage/render/StageRenderer.h"

namespace stagetest {
namespace {

// Puts one stage through a list of changes and, after each, draws two layer trees into blank
// images of equal size: the one a StageLayers object has kept and updated, and one built from
// nothing. The two must match byte for byte, with no tolerance. The changes add up, so each step
// starts from the stage and the kept layers that the steps before it left behind.
std::vector<uint8_t> pixelsOf(const tarvo::ImageRef& img) {
  // Cairo may hold back drawing until a flush, so reading the data without it could miss some.
  cairo_surface_flush(img->surface());
  const uint8_t* d = cairo_image_surface_get_data(img->surface());
  // Copies whole rows, padding included, so the bytes outlive the image.
  return {d, d + size_t(cairo_image_surface_get_stride(img->surface())) * size_t(img->pixelHeight())};
}

std::vector<uint8_t> drawn(const tarvo::Layer& root) {
  auto img = tarvo::Image::blank(1024, 768);
  cairo_t* cr = cairo_create(img->surface());
  tarvo::LayerRenderer::render(cr, root);
  cairo_destroy(cr);
  return pixelsOf(img);
}

// The name labels a failure through SCOPED_TRACE.
struct Change {
  const char* name;
  std::function<void(MStage&)> apply;
};

using StageLayersTest = GeneratedPicturesTest;

TEST_F(StageLayersTest, KeptLayersShowWhatLayersBuiltAnewShow) {
  auto s = makeStage();
  s->paused = true;
  s->updategrid();
  s->objectsadd(MObjectLine::make(s.get(), cpv(100, 650), cpv(900, 650), 1));
  auto a = ball(*s, 0, 1, 300, 300);
  auto b = ball(*s, 1, 1, 500, 300);
  auto c = ball(*s, 2, 1, 700, 300);
  s->jointsadd(MJoint::make(s.get(), 0, a->body, c->body, cpvzero, cpvzero));
  object(*s, 21, 1, 500, 500, 1.0f);
  object(*s, 26, 1, 800, 450, 0.5f);
  s->physic_loop_updaterender();
  // Takes y downwards from the top and flips it for the body, whose y points up.
  const auto moveTo = [](MStage& st, MObject& o, double x, double y) {
    cpBodySetPosition(o.body, cpv(x, MStage::kWorldHeight - y));
    st.physic_loop_updaterender();
  };
  // Order matters: b is moved before it is removed, and a is selected before the move that the
  // selection has to follow. The first entry changes nothing, so it checks the first build of the
  // kept layers.
  const Change changes[] = {
      {"nothing", [](MStage&) {}},
      {"a ball moved", [&](MStage& st) { moveTo(st, *b, 520, 340); }},
      {"a ball added",
       [&](MStage& st) {
         ball(st, 3, 1, 150, 200);
         st.physic_loop_updaterender();
       }},
      {"a ball in the middle removed", [&](MStage& st) { st.removeobject(b); }},
      {"the planet turned", [](MStage&) { tarvo::Animator::shared().advance(0.3); }},
      {"zoomed out, the grid laid out again",
       [](MStage& st) {
         st.zoom_ratio = 0.5f;
         st.updategrid();
         st.physic_loop_updaterender();
       }},
      {"the grid hidden", [](MStage& st) { st.gridsethidden(true); }},
      {"the grid shown", [](MStage& st) { st.gridsethidden(false); }},
      {"a ball selected",
       [&](MStage& st) {
         st.setselectionobject(a);
         st.objectselectionview.updateframe();
         st.objectselectionview.updatedisplay();
       }},
      {"the selected ball moved", [&](MStage& st) { moveTo(st, *a, 260, 280); }},
      {"the selection cleared",
       [](MStage& st) {
         st.setselectionobject(nullptr);
         st.objectselectionview.updatedisplay();
       }},
      {"a ball turned into another family", [&](MStage&) { c->shapeshapetypeupdate(3); }},
      {"the skin changed",
       [](MStage& st) {
         st.currentskin = 1;
         st.updateskin();
       }},
      {"every object removed", [](MStage& st) { st.removeallobjects(); }},
      {"a ball added to the empty stage",
       [](MStage& st) {
         ball(st, 0, 1, 400, 400);
         st.physic_loop_updaterender();
       }},
  };
  // Made once, outside the loop: a new one for each change would have no earlier state to bring up
  // to date, and the test would lose its point.
  StageLayers kept;
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    change.apply(*s);
    // Comparing inside EXPECT_TRUE keeps the pixel bytes out of the failure message. A mismatch
    // does not stop the loop, so one stale layer can fail later changes too; look at the first one
    // reported.
    EXPECT_TRUE(drawn(*kept.update(*s)) == drawn(*StageRenderer::buildLayers(*s)));
  }
}

}  // namespace
}  // namespace stagetest
