// StageRenderer: draws a stage through the view layer: background (the
// stage's background layers as they show now, mid cross-fade included; before
// the stage first set its background, the current kit set's picture, or black
// on other skins), grid lines, ropes, the links of switchers and LFOs, then the camera layer
// (scaled by the zoom around its centre) with each object's shadow, picture and
// hit flash at its render state, then the selection frame (left out of a song's
// picture, which shows the stage itself). Objects whose
// picture is missing are drawn as plain shapes so that a headless render
// always shows them. A render of the backdrop alone draws the background
// only.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"

class MStage;

class StageRenderer {
 public:
  enum class Selection { shown, leftout };
  enum class Content { whole, backdrop };

  static std::shared_ptr<tarvo::Layer> buildLayers(const MStage& stage,
                                                   Selection selection = Selection::shown,
                                                   Content content = Content::whole);
  // The 1024 x 768 stage as a picture.
  static tarvo::ImageRef renderImage(const MStage& stage, Selection selection = Selection::shown,
                                     Content content = Content::whole);
  static bool writePNG(const MStage& stage, const std::string& path);
};
