// KitSetBackgrounds: the default background lists, ten entries each.
#include "audioengine/kits/KitSetBackgrounds.h"

namespace {

const char* const kImages[10] = {"bg_3", "bg_2", "bg_4", "bg_11", "bg_5",
                                 "bg_9", "bg_8", "bg_1", "bg_17", "bg_13"};
const char* const kColors[10] = {"8e111b", "12516c", "5e8900", "793b08", "aa2746",
                                 "393a87", "79770b", "891c39", "725011", "34375d"};

// Wraps any index, negative ones included, into 0..9.
int wrap(int index) {
  return ((index % 10) + 10) % 10;
}

}  // namespace

std::string KitSetBackgrounds::getbgimgfilename(int index) const {
  return kImages[wrap(index)];
}

std::string KitSetBackgrounds::getbgcolor(int index) const {
  return kColors[wrap(index)];
}
