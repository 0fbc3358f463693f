// Second phase of the waveform: the tile strip's layout and the drawing of one tile.
//
// A full tile holds T = 800·s values in 400 points (two values per pixel
// column after the halving); the last tile holds the rest. There are
// ceil(N/T) tiles, so no tile is ever empty, and no values give no tiles.
// A value v becomes a vertical line about the centre of half-length
// (u/(m + 50)/2)·(v + 50) on a canvas u = 400·s pixels high, m being the
// loudest value; when m is the floor every column is empty.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tarvo {

struct WaveformTileLayout {
  static constexpr int kImageWidth = 400;
  static constexpr int kImageHeight = 200;

  int scale = 1;
  int valuesPerTile = 0;  // T
  int valueCount = 0;     // N: the values drawn, an even count
  int imgcount = 0;
  int imageWidth = kImageWidth;
  int lastImageWidth = 0;

  static WaveformTileLayout make(size_t values, int scale);

  // Points of tile i (the last tile's own width).
  int tileWidth(int i) const { return i == imgcount - 1 ? lastImageWidth : imageWidth; }
  int firstValue(int i) const { return i * valuesPerTile; }
  int valuesIn(int i) const;
};

class WaveformTilePainter {
 public:
  // Draws tile i of `values` (loudest `maximum`) and writes it as PNG to
  // `path` through a temporary name and a rename. False when it cannot.
  static bool paint(const std::vector<float>& values, float maximum, const WaveformTileLayout& layout, int i,
                    const std::string& path);
  static float halfLength(float value, float maximum, float canvasHeight);
};

}  // namespace tarvo
