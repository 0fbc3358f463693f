// StageRenderer: a fresh layer tree per call (StageLayers kept for one update),
// in stage-view coordinates (y down).
#include "stage/render/StageRenderer.h"

#include <cairo.h>

#include "platform/ui/Image.h"
#include "platform/ui/LayerRenderer.h"
#include "stage/render/StageLayers.h"

std::shared_ptr<tarvo::Layer> StageRenderer::buildLayers(const MStage& s, Selection selection,
                                                         Content content) {
  StageLayers layers;
  return layers.update(s, selection, content);
}

tarvo::ImageRef StageRenderer::renderImage(const MStage& s, Selection selection, Content content) {
  auto img = tarvo::Image::blank(1024, 768);
  cairo_t* cr = cairo_create(img->surface());
  tarvo::LayerRenderer::render(cr, *buildLayers(s, selection, content));
  cairo_destroy(cr);
  return img;
}

bool StageRenderer::writePNG(const MStage& s, const std::string& path) {
  return renderImage(s)->writePNG(path);
}
