// DemoInstruments: keys and drum racks made of sources.
#include "DemoInstruments.h"

#include <algorithm>
#include <cstdio>

DemoInstruments::Keys DemoInstruments::keys(DemoBuilder& b, int family, int notes, int band, float y,
                                            int track, const std::vector<int>& degrees, float ratio,
                                            int life) {
  // Released balls take the source's size: never below 0.7 (radius 35, see DemoSong.cpp).
  ratio = std::max(ratio, 0.7f);
  Keys k;
  k.track = track;
  k.degrees = degrees;
  for (size_t i = 0; i < degrees.size(); ++i)
    k.ids.push_back(b.source(family, DemoBuilder::noteX(degrees[i], notes, band), y, ratio,
                             track + static_cast<int>(i), life));
  return k;
}

void DemoInstruments::play(DemoBuilder& b, const Keys& k, int pattern, const std::string& line) {
  std::vector<std::string> grids(k.degrees.size());
  for (char c : line) {
    if (c == ' ' || c == '|') continue;
    for (size_t i = 0; i < k.degrees.size(); ++i) {
      const bool on = c >= '0' && c <= '9' && k.degrees[i] == c - '0';
      grids[i] += on ? 'x' : '.';
    }
    if (c >= '0' && c <= '9') {
      bool found = false;
      for (int d : k.degrees) found = found || d == c - '0';
      if (!found) std::fprintf(stderr, "demosongs: degree %c has no key\n", c);
    }
  }
  for (size_t i = 0; i < grids.size(); ++i) b.steps(pattern, k.track + static_cast<int>(i), grids[i]);
}

DemoInstruments::Drums DemoInstruments::drums(DemoBuilder& b, int family, float y, int track,
                                              const std::vector<int>& which, float ratio, int life) {
  // At the demos' physics speed a falling body moves up to 46 points per step:
  // a drum rectangle lower than 70 points (ratio 1.4) together with a
  // 30-point line could be pushed through it, so none is smaller.
  if (family == DemoBuilder::Rectangle) ratio = std::max(ratio, 1.4f);
  Drums d;
  d.track = track;
  d.drums = which;
  for (size_t i = 0; i < which.size(); ++i)
    d.ids.push_back(
        b.source(family, DemoBuilder::drumX(which[i]), y, ratio, track + static_cast<int>(i), life));
  return d;
}

void DemoInstruments::hit(DemoBuilder& b, const Drums& d, int pattern, int drum, const std::string& grid) {
  for (size_t i = 0; i < d.drums.size(); ++i)
    if (d.drums[i] == drum) {
      b.steps(pattern, d.track + static_cast<int>(i), grid);
      return;
    }
  std::fprintf(stderr, "demosongs: drum %d has no source\n", drum);
}
