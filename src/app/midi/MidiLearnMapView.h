// The learn screen's overlay: the 49 slot frames (1024 x 768 points, used as
// they stand) with their names, drawn as rounded boxes over a light dimming:
// white at 0.9 for a slot, orange for the selected one, outlines invisible.
// Not touchable; the screen that owns it handles the touches and asks for a
// new picture (setNeedsDisplay) when it changes what the boxes show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/Path.h"
#include "platform/ui/View.h"

class MidiLearnView;

class MidiLearnMapView : public tarvo::View {
 public:
  struct Slot {
    tarvo::Rect frame;
    std::string name;
  };

  explicit MidiLearnMapView(MidiLearnView* parent);

  // Fills the 49 slots and sets mappingMax to 49.
  void initMidiMapping();
  static tarvo::Path newPathForRoundedRect(const tarvo::Rect& r, double radius);
  void drawRect(cairo_t* cr, const tarvo::Rect& rect) override;

  int64_t mappingMax() const { return mappingMax_; }
  const std::vector<Slot>& mapping() const { return mapping_; }

  const tarvo::Color fillColorOn{0.99609375, 0.99609375, 0.99609375, 0.9};
  const tarvo::Color fillColorOff{0.99609375, 0.99609375, 0.99609375, 0.9};
  const tarvo::Color fillColorSelected{0.99609375, 0.6796875, 0.16015625, 1};
  const tarvo::Color strokeColorOn{0.17578125, 0.17578125, 0.17578125, 0};
  const tarvo::Color strokeColorOff{0.17578125, 0.17578125, 0.17578125, 0};
  const tarvo::Color strokeColorSelected{0.17578125, 0.17578125, 0.17578125, 0};

 private:
  MidiLearnView* parent_;  // the owner
  int64_t mappingMax_ = 0;
  std::vector<Slot> mapping_;
};
