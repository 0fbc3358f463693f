// The home row makes tile views only near the strip's offset: a test that
// wants a song's tile scrolls the strip to it first.
#pragma once

#include <algorithm>
#include <string>

#include "app/home/HomeView.h"

// The song's tile, the strip scrolled (without animation) so that the tile's
// left edge is 100 points in; nullptr when the row has no such song.
inline HomeSongView* tileOnScreen(HomeView& home, const std::string& name) {
  const auto& names = home.songfiles();
  const auto at = std::find(names.begin(), names.end(), name);
  if (at == names.end()) return nullptr;
  const int index = int(at - names.begin());
  home.songsscrollview()->setContentOffset({home.leftgap() + home.step() * index - 100, 0}, false);
  for (HomeSongView* t : home.tiles())
    if (t->index() == index) return t;
  return nullptr;
}
