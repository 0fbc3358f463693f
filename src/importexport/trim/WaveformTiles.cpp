/*
 * Splits a run of decibel values into tiles and paints one tile per call into a PNG. make()
 * settles the counts and widths first; paint() then takes from that layout where its tile's values
 * begin and how many there are. The columns go on a canvas of twice the output size, which is
 * halved through a filter. No state is kept between calls, so tiles can be painted in any order.
 */
#include "importexport/trim/WaveformTiles.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>

#include "importexport/trim/WaveformAnalyzer.h"
#include "platform/foundation/OwnEntries.h"

namespace tarvo {

WaveformTileLayout WaveformTileLayout::make(size_t values, int scale) {
  WaveformTileLayout l;
  l.scale = scale > 0 ? scale : 1;
  l.valuesPerTile = 2 * kImageWidth * l.scale;
  // An odd last value is dropped. With 2001 values at scale 1, N is 2000 and T is 800, giving 3
  // tiles, the last 400 values or 200 points wide.
  l.valueCount = static_cast<int>(2 * (values / 2));
  const int T = l.valuesPerTile, N = l.valueCount;
  l.imgcount = (N + T - 1) / T;
  // An exact multiple leaves a remainder of 0, which would give the full last tile no width.
  if (N > 0 && N % T == 0) {
    l.lastImageWidth = kImageWidth;
  } else {
    l.lastImageWidth = static_cast<int>(std::lround(static_cast<double>((N % T) / 2) / l.scale));
  }
  return l;
}

int WaveformTileLayout::valuesIn(int i) const {
  const int rest = valueCount - firstValue(i);
  return rest < valuesPerTile ? rest : valuesPerTile;
}

float WaveformTilePainter::halfLength(float value, float maximum, float canvasHeight) {
  const float span = maximum - WaveformAnalyzer::kFloorDb;
  // Written as a negation so that a NaN maximum also ends here, before the division.
  if (!(span > 0)) return 0;
  return canvasHeight / span / 2 * (value - WaveformAnalyzer::kFloorDb);
}

bool WaveformTilePainter::paint(const std::vector<float>& values, float maximum,
                                const WaveformTileLayout& layout, int i, const std::string& path) {
  const int count = layout.valuesIn(i);
  if (count <= 0) return false;
  const int s = layout.scale;
  const int canvasHeight = 2 * WaveformTileLayout::kImageHeight * s;
  const bool full = count == layout.valuesPerTile;
  // A full tile gets one more column, repeating its last value. At scale 1 the 801 columns halve
  // to 400.5 pixels, so the extra one lies past the tile's edge, where only the filter reaches it.
  const int canvasWidth = count + (full ? 1 : 0);
  const int outWidth = layout.tileWidth(i) * s, outHeight = WaveformTileLayout::kImageHeight * s;
  if (outWidth <= 0) return false;

  cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, canvasWidth, canvasHeight);
  cairo_t* cr = cairo_create(canvas);
  cairo_set_line_width(cr, 1);
  cairo_set_source_rgba(cr, 219 / 255.0, 202 / 255.0, 181 / 255.0, 1);
  const float centre = canvasHeight / 2.0f;
  const size_t base = static_cast<size_t>(layout.firstValue(i));
  for (int j = 0; j < canvasWidth; ++j) {
    const float v = values[base + static_cast<size_t>(j < count ? j : count - 1)];
    const float half = halfLength(v, maximum, static_cast<float>(canvasHeight));
    if (half <= 0) continue;
    // The half-pixel offset centres the line of width 1 on its column; on a whole number it would
    // smear over two.
    cairo_move_to(cr, j + 0.5, centre - half);
    cairo_line_to(cr, j + 0.5, centre + half);
  }
  cairo_stroke(cr);
  cairo_destroy(cr);

  cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWidth, outHeight);
  cr = cairo_create(tile);
  cairo_scale(cr, 0.5, 0.5);
  cairo_set_source_surface(cr, canvas, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(canvas);

  // The rename makes the finished PNG appear under its own name in one step, so a reader of `path`
  // never meets half a file.
  const std::string part = path + ".tmp";
  bool ok = !path.empty() && cairo_surface_write_to_png(tile, part.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(tile);
  ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
  if (!ok) OwnEntries::remove(part);
  return ok;
}

}  // namespace tarvo
