// MIDI-learn overlay: see MidiLearnMapView.h.
#include "app/midi/MidiLearnMapView.h"

#include <cairo.h>

#include "app/midi/MidiLearnView.h"
#include "audioengine/midi/MidiController.h"

namespace {

// Darkens the page a little and draws one rounded box over each control that can be given a MIDI
// mapping. The table of boxes is filled once by the constructor, and drawRect walks it, asking the
// parent view which slot is selected and the MidiController which slots have a mapping. A box's
// position in the table is its slot number in both. The names are kept with the boxes but not
// drawn here.
void setSource(cairo_t* cr, const tarvo::Color& c) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

}  // namespace

MidiLearnMapView::MidiLearnMapView(MidiLearnView* parent)
    : tarvo::View(tarvo::Rect{0, 0, 1024, 768}), parent_(parent) {
  setBackgroundColor(tarvo::Color::clear());
  // The overlay only shows state; touches are not for it.
  setUserInteractionEnabled(false);
  setDrawsContent(true);
  // The picture is kept between frames: the screen asks for a new one when
  // what it shows changed (the selection), so a still screen costs nothing.
  layer().setDrawsOnlyOnRequest(true);
  initMidiMapping();
}

void MidiLearnMapView::initMidiMapping() {
  struct Row {
    const char* name;
    double x, y, w, h;
  };
  // The order is the meaning: the first row is slot 0 and the first VALUE row is slot 20. Moving a
  // row would give its box another slot's mapping and selection, and the names repeat, so they
  // cannot serve as keys. Frames are in the coordinates of the 1024 x 768 view.
  static const Row rows[] = {
      {"EFFECT ON", 27, 121, 85, 39},    {"EFFECT ON", 834, 121, 85, 39},   {"EFFECT ON", 27, 440, 85, 39},
      {"EFFECT ON", 834, 440, 85, 39},   {"PREVIOUS", 27, 166, 85, 125},    {"NEXT", 27, 297, 85, 125},
      {"PREVIOUS", 834, 166, 85, 125},   {"NEXT", 834, 297, 85, 125},       {"PREVIOUS", 27, 485, 85, 125},
      {"NEXT", 27, 616, 85, 125},        {"PREVIOUS", 834, 485, 85, 125},   {"NEXT", 834, 616, 85, 125},
      {"HORIZONTAL", 140, 318, 129, 84}, {"VERTICAL", 299, 177, 84, 129},   {"HORIZONTAL", 564, 318, 129, 84},
      {"VERTICAL", 718, 177, 84, 129},   {"HORIZONTAL", 140, 639, 129, 84}, {"VERTICAL", 299, 497, 84, 129},
      {"HORIZONTAL", 564, 639, 129, 84}, {"VERTICAL", 718, 497, 84, 129},   {"VALUE", 129, 121, 85, 39},
      {"VALUE", 219, 121, 85, 39},       {"VALUE", 309, 121, 85, 39},       {"VALUE", 552, 121, 85, 39},
      {"VALUE", 641, 121, 85, 39},       {"VALUE", 732, 121, 85, 39},       {"VALUE", 129, 440, 85, 39},
      {"VALUE", 219, 440, 85, 39},       {"VALUE", 309, 440, 85, 39},       {"VALUE", 552, 440, 85, 39},
      {"VALUE", 642, 440, 85, 39},       {"VALUE", 732, 440, 85, 39},       {"ANIMATION", 412, 121, 56, 39},
      {"ANIMATION", 478, 121, 56, 39},   {"ANIMATION", 412, 440, 56, 39},   {"ANIMATION", 478, 440, 56, 39},
      {"LEVEL", 412, 166, 56, 209},      {"LEVEL", 478, 166, 56, 209},      {"LEVEL", 412, 485, 56, 209},
      {"LEVEL", 478, 485, 56, 209},      {"SOLO", 412, 381, 56, 41},        {"SOLO", 478, 381, 56, 41},
      {"SOLO", 412, 700, 56, 41},        {"SOLO", 478, 700, 56, 41},        {"PREVIOUS", 326, 20, 74, 39},
      {"NEXT", 404, 20, 74, 39},         {"RECORD", 641, 20, 74, 39},       {"VOLUME", 946, 181, 56, 520},
      {"BYPASS", 946, 706, 56, 40},
  };
  // Adding or dropping a row without changing the slot count stops the build.
  static_assert(sizeof rows / sizeof rows[0] == MidiMap::kSlots);
  // Emptied first so that a second call does not append the rows again.
  mapping_.clear();
  for (const Row& r : rows) mapping_.push_back({{r.x, r.y, r.w, r.h}, r.name});
  mappingMax_ = static_cast<int64_t>(mapping_.size());
}

tarvo::Path MidiLearnMapView::newPathForRoundedRect(const tarvo::Rect& r, double radius) {
  tarvo::Path path;
  path.addRoundedRect(r, radius);
  return path;
}

void MidiLearnMapView::drawRect(cairo_t* cr, const tarvo::Rect&) {
  const tarvo::Rect b = bounds();
  // The view has no backing store of its own: what lies under it shows through the dimming.
  setSource(cr, {0, 0, 0, 0.15});
  cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
  cairo_fill(cr);
  MidiController& midi = MidiController::instance();
  cairo_set_line_width(cr, 2);
  for (int64_t i = 0; i < mappingMax_; ++i) {
    // Without a parent no box counts as selected.
    const bool selected = parent_ && i == parent_->selectedMap();
    // A value of -1 means that the slot has no mapping.
    const bool bound = midi.getMappingValue(i) != -1;
    // Selection comes before the mapping, so a selected slot looks the same whether it is mapped
    // or not.
    const tarvo::Color& fill = selected ? fillColorSelected : bound ? fillColorOn : fillColorOff;
    const tarvo::Color& stroke = selected ? strokeColorSelected : bound ? strokeColorOn : strokeColorOff;
    cairo_new_path(cr);
    newPathForRoundedRect(mapping_[static_cast<size_t>(i)].frame, 5).replay(cr);
    setSource(cr, fill);
    // The path is kept for the stroke below. The stroke is drawn second and centred on the
    // outline, so half of its width of 2 lies over the fill and half outside: an 85 x 39 box
    // covers 87 x 41.
    cairo_fill_preserve(cr);
    setSource(cr, stroke);
    cairo_stroke(cr);
  }
}
