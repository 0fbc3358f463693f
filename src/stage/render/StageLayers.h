// StageLayers: the layer tree that draws a stage (see StageRenderer), kept
// from one update to the next. Each update sets the layers to what the stage
// shows now, reusing the layers it made before in their order wherever they
// show the same kind of part (a picture, a grid line, a rope ...), and makes
// or drops only the layers of parts that came or went. A layer then counts a
// change only when what it shows changed, so that a view drawing the stage at
// every frame has the renderer pass over the layers of what did not move
// (Layer::treeStamp), and a still stage changes none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "stage/render/StageRenderer.h"

class MStage;

class StageLayers {
 public:
  StageLayers();

  // The tree, brought up to what the stage shows now.
  const std::shared_ptr<tarvo::Layer>& update(
      const MStage& stage, StageRenderer::Selection selection = StageRenderer::Selection::shown,
      StageRenderer::Content content = StageRenderer::Content::whole);
  const std::shared_ptr<tarvo::Layer>& root() const { return root_; }

  // What a sublayer shows, so that it is reused only for the same: its kind,
  // and for a plain stand-in drawing or an inner picture's holder, which (see
  // StageLayers.cpp).
  struct Part {
    enum class Kind { Backdrop, Grid, GridLine, Stroke, Camera, Picture, StandIn, Inner, Selection };
    Kind kind = Kind::Picture;
    int variant = 0;
    bool operator==(const Part&) const = default;
  };
  // A sublayer's part, and the picture it was last given by name (for an
  // inner picture's holder, its inner layer's): the same name gives it the
  // same picture without looking it up again.
  struct Slot {
    Part part;
    std::string name;
    tarvo::ImageRef picture;
  };

 private:
  std::shared_ptr<tarvo::Layer> root_;
  std::vector<Slot> rootSlots_, cameraSlots_;  // of the root's and the camera's sublayers, in order
  // The grid's lines as the last update set them: at which of their changes
  // (MStage::gridchanges).
  std::uint64_t gridSeen_ = 0;
};
