// A stage snapshot as a movie frame: see VideoFrameDrawer.h.
#include "importexport/video/VideoFrameDrawer.h"

#include <cairo.h>

#include "platform/ui/LayerRenderer.h"
#include "stage/render/StageRenderer.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

// Renders a song snapshot as a movie picture. frame() loads it into a temporary stage, drawing()
// paints that stage's layers into a full-height image, and band() copies the middle rows into a
// smaller one.
tarvo::ImageRef VideoFrameDrawer::drawing(const MStage& stage) {
  auto img = tarvo::Image::blank(kDrawingWidth, kDrawingHeight);
  cairo_t* cr = cairo_create(img->surface());
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
  const double s = kDrawingHeight / MStage::kWorldHeight;
  cairo_scale(cr, s, s);
  tarvo::LayerRenderer::render(cr, *StageRenderer::buildLayers(stage));
  cairo_destroy(cr);
  return img;
}

tarvo::ImageRef VideoFrameDrawer::band(const tarvo::Image& drawing) {
  auto img = tarvo::Image::blank(kFrameWidth, kFrameHeight);
  cairo_t* cr = cairo_create(img->surface());
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  // The drawing is shifted up by (600 - 450) / 2 = 75 rows, so its row 75 lands on row 0 and the
  // image's edges cut off the rest.
  cairo_set_source_surface(cr, drawing.surface(), 0, -kBandTop);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(img->surface());
  return img;
}

tarvo::ImageRef VideoFrameDrawer::frame(const std::shared_ptr<MSong>& snapshot) {
  MStage stage(2);
  MSongManager::instance().song_load(stage, snapshot);
  stage.gridsethidden(true);
  // Brings the render state up to date before drawing() reads the stage.
  stage.physic_loop_updaterender();
  auto picture = band(*drawing(stage));
  stage.releaseprepare();
  return picture;
}
