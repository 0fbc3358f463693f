// ChipmunkDrawView: a debugging view that draws a physics space as plain
// geometry with Cairo: every shape filled in a colour derived from its address
// and outlined in black (sensors outlined only), every joint as light-green
// points and lines; (0, 0) at the lower-left corner, y up, one unit per point.
// Nothing in the app creates it; it is a tool.
#pragma once

#include <chipmunk/chipmunk.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/ui/View.h"

class ChipmunkDrawView : public tarvo::View {
 public:
  explicit ChipmunkDrawView(const tarvo::Rect& frame);

  // The space drawn from now on (not owned; null draws only the white page).
  void render(cpSpace* space);
  void drawRect(cairo_t* cr, const tarvo::Rect& rect) override;

  // Draws `space` on a white width x height page.
  static void drawspace(cairo_t* cr, cpSpace* space, double width, double height);
  static bool writePNG(cpSpace* space, int width, int height, const std::string& path);
  // RGBA (0..255) of a shape whose address is `v`.
  static std::array<uint8_t, 4> shapecolor(uint64_t v);

 private:
  cpSpace* space_ = nullptr;
};
